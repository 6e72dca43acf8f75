// The two update dialogs on their own: sizes, texts, what their buttons and
// keys do, and how the progress dialog shows sizes.
#include "ApplicationExit.h"
#include "DataFolder.h"
#include "Settings.h"
#include "SkippedVersion.h"
#include "UpdateMessageDialog.h"
#include "UpdateProgressDialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest>

#include <limits>

namespace {

// Looks a child widget up by type and object name. A missing child stops the whole run through
// qFatal, so the caller never gets a null pointer to dereference.
template<typename T>
T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Builds the compact JSON body of an offer the dialog should act on: code 0, needUpdate true, the
// version as text ("51" unless given) and updateInfo exactly as passed, so rows can feed text that
// is already escaped.
QByteArray offerWithText(const QString &updateInfo, const QString &versionCode = QStringLiteral("51"))
{
    const QJsonObject reply{{QStringLiteral("code"), 0},
                            {QStringLiteral("needUpdate"), true},
                            {QStringLiteral("versionCode"), versionCode},
                            {QStringLiteral("updateInfo"), updateInfo}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// Clears the window-type bits and keeps only the hint flags, so the comparisons don't depend on
// whether the widget's type is Qt::Dialog or Qt::Window.
Qt::WindowFlags hintsOf(const QWidget &widget)
{
    return widget.windowFlags() & ~Qt::WindowFlags(Qt::WindowType_Mask);
}

} // namespace

class UpdateDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sizesFollowTheScreenWidth_data();
    void sizesFollowTheScreenWidth();
    void formsCarryTheirNamesAndTexts();
    void offerText_data();
    void offerText();
    void shownTextIsCutAtACharacterBoundary_data();
    void shownTextIsCutAtACharacterBoundary();
    void skippedVersionIsNotShown();
    void ignoreStoresTheOfferedVersion();
    void messageKeysAndClose();
    void progressLabelFollowsTheSignals();
    void progressCancelEndsTheApplication();
    void progressEscapeOnlyHides();
    void byteSizes_data();
    void byteSizes();
    void percent_data();
    void percent();

private:
    // Loaded and installed for the whole run, so expected texts such as "Upgrade", "Update Tip" or
    // "Updating" are the English translations.
    QTranslator m_english;
    // Exit codes passed to the handler set in initTestCase, in call order. The application never
    // really ends, so cases check a requested exit here.
    QVector<int> m_exitCodes;
};

void UpdateDialogsTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
    QVERIFY(ensureDataFolder());
    // The default locale is fixed because byte sizes are compared with English grouping and an
    // English decimal point, as in "1,000 Bytes" and "1.50 KB".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(m_english.load(QStringLiteral(":/res/res/en.qm")));
    QVERIFY(QCoreApplication::installTranslator(&m_english));
    // Replaces ending the application with a recorder, so the Cancel and close paths can run
    // without stopping the test binary.
    ApplicationExit::setHandler([this](int code) { m_exitCodes.append(code); });
}

void UpdateDialogsTest::init()
{
    // Each case starts without a settings file, so a version that one case stores as skipped can't
    // hide the offer in the next case.
    QFile::remove(settingsFilePath());
    // Exit requests from an earlier case would otherwise make the isEmpty and exact-vector checks
    // fail.
    m_exitCodes.clear();
}

void UpdateDialogsTest::cleanup()
{
    QFile::remove(settingsFilePath());
}

// The rows match a dialog a quarter of the screen wide, with every step truncated. The message is
// three quarters as high as it is wide and the progress a third: 1366 / 4 = 341, 341 * 3 / 4 = 255
// and 341 / 3 = 113. For 1023 this gives 255, 191 and 85.
void UpdateDialogsTest::sizesFollowTheScreenWidth_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<QSize>("message");
    QTest::addColumn<QSize>("progress");
    QTest::newRow("1920") << 1920 << QSize(480, 360) << QSize(480, 160);
    QTest::newRow("1366") << 1366 << QSize(341, 255) << QSize(341, 113);
    QTest::newRow("800") << 800 << QSize(200, 150) << QSize(200, 66);
    QTest::newRow("1023") << 1023 << QSize(255, 191) << QSize(255, 85);
}

void UpdateDialogsTest::sizesFollowTheScreenWidth()
{
    QFETCH(int, screenWidth);
    QTEST(UpdateMessageDialog::sizeForScreenWidth(screenWidth), "message");
    QTEST(UpdateProgressDialog::sizeForScreenWidth(screenWidth), "progress");
}

void UpdateDialogsTest::formsCarryTheirNamesAndTexts()
{
    // A dialog that has received no offer already has the size for an 800 pixel screen and stays
    // hidden.
    UpdateMessageDialog message;
    QCOMPARE(message.objectName(), QStringLiteral("UpdateMessageDialog"));
    QCOMPARE(message.size(), UpdateMessageDialog::sizeForScreenWidth(800));
    // Qt itself adds the title hint to a window that asks for title-bar buttons.
    QCOMPARE(hintsOf(message), Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                                   | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    QCOMPARE(message.windowTitle(), QStringLiteral("Update Tip"));
    QCOMPARE(child<QPushButton>(message, "BtnOk")->text(), QStringLiteral("Upgrade"));
    QCOMPARE(child<QPushButton>(message, "BtnCancel")->text(), QStringLiteral("Cancel"));
    QCOMPARE(child<QPushButton>(message, "BtnIgnore")->text(), QStringLiteral("Ignore"));
    QVERIFY(child<QTextEdit>(message, "updateContentLable")->isReadOnly());
    QCOMPARE(child<QTextEdit>(message, "updateContentLable")->font().family(), QString::fromUtf8("微软雅黑"));
    QVERIFY(!message.isVisible());

    UpdateProgressDialog progress;
    QCOMPARE(progress.objectName(), QStringLiteral("UpdateProgressDialog"));
    QCOMPARE(progress.size(), UpdateProgressDialog::sizeForScreenWidth(800));
    // The progress window has no frame and no title-bar buttons, only the system menu and
    // stay-on-top hints.
    QCOMPARE(hintsOf(progress), Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint);
    QCOMPARE(progress.windowTitle(), QStringLiteral("Tolvane"));
    QDialogButtonBox *box = child<QDialogButtonBox>(progress, "buttonBox");
    // Cancel is the only button in the box.
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    QCOMPARE(child<QLabel>(progress, "progressLable")->text(), QString());
    QCOMPARE(child<QProgressBar>(progress, "progressBar")->value(), 12);
    QVERIFY(!progress.isVisible());
}

void UpdateDialogsTest::offerText_data()
{
    // PICTURE stands for the path of a red picture on the local disk.
    QTest::addColumn<QString>("updateInfo");
    QTest::addColumn<QString>("plainText");
    // Each escape is one byte, and the bytes are read together as UTF-8.
    QTest::newRow("escaped utf-8") << "%E4%BF%AE%E5%A4%8D%E9%97%AE%E9%A2%98" << QString::fromUtf8("修复问题");
    // A plus stays a plus. It is not read as a blank, as form encoding would read it.
    QTest::newRow("plus and blanks stay") << "1+1 fixes" << "1+1 fixes";
    // CR LF, a lone LF and a lone CR each become one line break.
    QTest::newRow("line breaks kept") << "one%0D%0Atwo%0Athree%0Dfour" << "one\ntwo\nthree\nfour";
    // Text from the network is never read as HTML.
    QTest::newRow("html shown as written") << "%3Cb%3EFaster%3C%2Fb%3E%20casting" << "<b>Faster</b> casting";
    // The img tag reaches the view as text. offerText also checks that no red pixel from the
    // picture is painted.
    QTest::newRow("local picture not loaded")
        << "<img src=\"file://PICTURE\" width=\"400\" height=\"200\">New"
        << "<img src=\"file://PICTURE\" width=\"400\" height=\"200\">New";
    // Reading /dev/zero would never end, so this row only finishes if the tag stays as plain text.
    QTest::newRow("endless local file not read") << "<img src=\"file:///dev/zero\">"
                                                 << "<img src=\"file:///dev/zero\">";
    // Laid out as tables, each level would double the work.
    const QString nested = QStringLiteral("<table><tr><td>").repeated(40) + QStringLiteral("x")
        + QStringLiteral("</td></tr></table>").repeated(40);
    // The markup comes back unchanged as plain text.
    QTest::newRow("40 nested tables") << nested << nested;
    // A text 25 times the bound is cut to exactly MaxShownChars characters, followed by the
    // ellipsis U+2026.
    const QString longText(UpdateMessageDialog::MaxShownChars * 25, QLatin1Char('w'));
    QTest::newRow("long text cut") << longText
                                   << QString(UpdateMessageDialog::MaxShownChars, QLatin1Char('w')) + QChar(0x2026);
}

void UpdateDialogsTest::offerText()
{
    QFETCH(QString, updateInfo);
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("red.png"));
    QImage red(400, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(picture));
    UpdateMessageDialog dialog;
    // This offers version 51. init removed the settings file, so no version is skipped and the
    // dialog shows.
    dialog.Slot_EventNewVersion(offerWithText(updateInfo.replace(QLatin1String("PICTURE"), picture)));
    QVERIFY(dialog.isVisible());
    // The Ignore button stays hidden even while an offer is shown.
    QVERIFY(!child<QPushButton>(dialog, "BtnIgnore")->isVisible());
    QTextEdit *text = child<QTextEdit>(dialog, "updateContentLable");
    QFETCH(QString, plainText);
    QCOMPARE(text->toPlainText(), plainText.replace(QLatin1String("PICTURE"), picture));
    // Qt writes bold text as font-weight:600 in toHtml(), so its absence shows that <b> was not
    // rendered as bold.
    QVERIFY(!text->toHtml().contains(QLatin1String("font-weight:600")));
    // Painted, nothing of the picture shows.
    const QImage shown = dialog.grab().toImage();
    // Counts pure red pixels over the whole grabbed image; a single one fails the row.
    int redPixels = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            redPixels += shown.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
    }
    QCOMPARE(redPixels, 0);
}

void UpdateDialogsTest::shownTextIsCutAtACharacterBoundary_data()
{
    // The rows are built relative to the dialog's own bound, in UTF-16 units.
    const int max = UpdateMessageDialog::MaxShownChars;
    // max - 1 letters leave room for exactly one unit before the bound. In the crossing rows, the
    // second unit of the next character lands past the bound.
    const QString a(max - 1, QLatin1Char('a'));
    const QString ellipsis(QChar(0x2026));
    QTest::addColumn<QString>("decoded");
    QTest::addColumn<QString>("shown");
    QTest::newRow("at the bound") << QString(max, QLatin1Char('a')) << QString(max, QLatin1Char('a'));
    // One character over the bound gives MaxShownChars letters plus the ellipsis, so the shown
    // text is one unit longer than the bound.
    QTest::newRow("one past") << QString(max + 1, QLatin1Char('a')) << QString(max, QLatin1Char('a')) + ellipsis;
    // Neither half of a surrogate pair, nor a letter without its accent.
    QTest::newRow("emoji across the bound") << a + QString::fromUtf8("😀b") << a + ellipsis;
    // "e" followed by U+0301 is one visible letter. The row expects it to be dropped whole.
    QTest::newRow("accent across the bound") << a + QStringLiteral("e\u0301z") << a + ellipsis;
    // CR LF counts as one break, so it is kept or dropped as a pair.
    QTest::newRow("line break across the bound") << a + QStringLiteral("\r\nz") << a + ellipsis;
    // Empty text stays empty and gets no ellipsis.
    QTest::newRow("empty") << QString() << QString();
}

void UpdateDialogsTest::shownTextIsCutAtACharacterBoundary()
{
    QFETCH(QString, decoded);
    QTEST(UpdateMessageDialog::shownText(decoded), "shown");
}

void UpdateDialogsTest::skippedVersionIsNotShown()
{
    // Stores 51 as skipped in the settings file that init and cleanup remove.
    storeSkippedVersion(51);
    UpdateMessageDialog dialog;
    // The offer has the same version as the stored one, so it is not shown.
    dialog.Slot_EventNewVersion(offerWithText(QStringLiteral("text")));
    QVERIFY(!dialog.isVisible());
    // A body that isn't JSON leaves the dialog hidden as well.
    dialog.Slot_EventNewVersion(QByteArray("not json"));
    QVERIFY(!dialog.isVisible());
    // A different version, 52, is shown despite the stored skip.
    dialog.Slot_EventNewVersion(offerWithText(QStringLiteral("text"), QStringLiteral("52")));
    QVERIFY(dialog.isVisible());
}

void UpdateDialogsTest::ignoreStoresTheOfferedVersion()
{
    UpdateMessageDialog dialog;
    QSignalSpy ignore(&dialog, &UpdateMessageDialog::EventIgnore);
    dialog.Slot_EventNewVersion(offerWithText(QStringLiteral("text"), QStringLiteral("53")));
    // The button is hidden; only a direct call reaches it.
    dialog.on_BtnIgnore_clicked();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(ignore.count(), 1);
    // The offered 53 is now the stored skip, so a later offer of 53 would stay hidden, as in
    // skippedVersionIsNotShown.
    QCOMPARE(readSkippedVersion(), 53);
}

void UpdateDialogsTest::messageKeysAndClose()
{
    UpdateMessageDialog dialog;
    QSignalSpy download(&dialog, &UpdateMessageDialog::EventdownLoadVersion);
    QSignalSpy cancel(&dialog, &UpdateMessageDialog::EventCancel);
    QSignalSpy ignore(&dialog, &UpdateMessageDialog::EventIgnore);
    dialog.Slot_EventNewVersion(offerWithText(QStringLiteral("text")));

    // Escape hides the offer without emitting any of the three signals and without asking to exit.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(download.count() + cancel.count() + ignore.count(), 0);
    QVERIFY(m_exitCodes.isEmpty());

    dialog.Slot_EventNewVersion(offerWithText(QStringLiteral("text")));
    // Upgrade hides the dialog and asks for the download exactly once.
    QTest::mouseClick(child<QPushButton>(dialog, "BtnOk"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(download.count(), 1);

    // With exitOnCancel set, Cancel ends the application with code 0 and does not emit
    // EventCancel.
    dialog.exitOnCancel = true;
    dialog.Slot_EventNewVersion(offerWithText(QStringLiteral("text")));
    QTest::mouseClick(child<QPushButton>(dialog, "BtnCancel"), Qt::LeftButton);
    QCOMPARE(cancel.count(), 0);
    QCOMPARE(m_exitCodes, QVector<int>{0});

    dialog.Slot_EventNewVersion(offerWithText(QStringLiteral("text")));
    // Closing the window takes the exit path too while exitOnCancel stays true, which records a
    // second code 0.
    dialog.close();
    QCOMPARE(m_exitCodes, (QVector<int>{0, 0}));
    QVERIFY(!dialog.isVisible());
}

void UpdateDialogsTest::progressLabelFollowsTheSignals()
{
    UpdateProgressDialog dialog;
    QLabel *label = child<QLabel>(dialog, "progressLable");
    QProgressBar *bar = child<QProgressBar>(dialog, "progressBar");

    // Starting a download shows the dialog and resets the bar from its initial 12 to 0.
    dialog.EventDownloadStart();
    QVERIFY(dialog.isVisible());
    QCOMPARE(label->text(), QStringLiteral("Updating"));
    QCOMPARE(bar->value(), 0);

    // For 524288 of 1048576 bytes, each size goes through formatByteSize and the bar takes
    // percentOf, which is 50.
    dialog.EventDownloadProgress(524288, 1048576);
    QCOMPARE(label->text(), QStringLiteral("Updating(512.00 KB/1.00 MB)"));
    QCOMPARE(bar->value(), 50);
    // No size from the server: the label changes, the bar does not.
    dialog.EventDownloadProgress(1536, -1);
    QCOMPARE(label->text(), QStringLiteral("Updating(1.50 KB/-1 Bytes)"));
    QCOMPARE(bar->value(), 50);
    // A total of 0 also leaves the bar where it was.
    dialog.EventDownloadProgress(10, 0);
    QCOMPARE(bar->value(), 50);

    // The error and checking texts replace the label but leave the bar at 50. The dialog stays
    // open and none of them asks to exit.
    dialog.EventDownloadError();
    QCOMPARE(label->text(), QStringLiteral("DownloadError"));
    QCOMPARE(bar->value(), 50);
    dialog.EventCheckingFile();
    QCOMPARE(label->text(), QStringLiteral("Checking File"));
    dialog.EventCheckingFileFailed();
    // The trailing space is part of the translated text.
    QCOMPARE(label->text(), QStringLiteral("Check File Failed "));
    QVERIFY(dialog.isVisible());
    QVERIFY(m_exitCodes.isEmpty());
}

void UpdateDialogsTest::progressCancelEndsTheApplication()
{
    UpdateProgressDialog dialog;
    dialog.EventDownloadStart();
    // Cancel on the progress dialog both hides it and ends the application with code 0.
    QTest::mouseClick(child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel),
                      Qt::LeftButton);
    QCOMPARE(m_exitCodes, QVector<int>{0});
    QVERIFY(!dialog.isVisible());
}

void UpdateDialogsTest::progressEscapeOnlyHides()
{
    UpdateProgressDialog dialog;
    dialog.EventDownloadStart();
    // Unlike Cancel, Escape only hides the dialog, and no exit is recorded.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QVERIFY(m_exitCodes.isEmpty());
}

void UpdateDialogsTest::byteSizes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Each unit step is a division by 1024.
    const qint64 kib = 1024;
    QTest::newRow("0") << qint64(0) << "0 Bytes";
    QTest::newRow("500") << qint64(500) << "500 Bytes";
    // Values below 1024 stay in bytes and are grouped by the English locale set in initTestCase.
    QTest::newRow("1000 grouped") << qint64(1000) << "1,000 Bytes";
    QTest::newRow("1023") << qint64(1023) << "1,023 Bytes";
    // 1024 is the first value shown in KB, and every scaled value has two decimals.
    QTest::newRow("1024") << kib << "1.00 KB";
    QTest::newRow("1536") << qint64(1536) << "1.50 KB";
    QTest::newRow("1 MiB") << kib * kib << "1.00 MB";
    // Each step divides the truncated result: 1.5 MiB + 1023 bytes is 1.50 MB.
    QTest::newRow("truncated steps") << kib * kib * 3 / 2 + 1023 << "1.50 MB";
    QTest::newRow("1 GiB") << kib * kib * kib << "1.00 GB";
    // GB is the largest unit, so 2^40 bytes is shown as 1,024 GB.
    QTest::newRow("1024 GiB stays GB") << kib * kib * kib * kib << "1,024.00 GB";
    // A negative size is not scaled. It is shown as is, as the progress label does for an unknown
    // total.
    QTest::newRow("unknown") << qint64(-1) << "-1 Bytes";
}

void UpdateDialogsTest::byteSizes()
{
    QFETCH(qint64, bytes);
    QTEST(UpdateProgressDialog::formatByteSize(bytes), "text");
}

void UpdateDialogsTest::percent_data()
{
    const qint64 max = std::numeric_limits<qint64>::max();
    QTest::addColumn<qint64>("read");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("value");
    // A total of 0 or less yields no percentage, written here as -1. The progress bar then keeps
    // its value.
    QTest::newRow("no total") << qint64(10) << qint64(0) << -1;
    QTest::newRow("unknown total") << qint64(10) << qint64(-1) << -1;
    // 1 of 3 is 33.33..., which is reported as 33.
    QTest::newRow("a third") << qint64(1) << qint64(3) << 33;
    QTest::newRow("half") << qint64(50) << qint64(100) << 50;
    QTest::newRow("all") << qint64(100) << qint64(100) << 100;
    // Reading past the total is held at 100.
    QTest::newRow("more than the total") << qint64(150) << qint64(100) << 100;
    // Multiplying read by 100 would overflow qint64 in these rows, so they require percentOf to
    // compute the share without that product.
    QTest::newRow("huge total") << max << max << 100;
    QTest::newRow("huge total, half") << max / 2 << max << 50;
}

void UpdateDialogsTest::percent()
{
    QFETCH(qint64, read);
    QFETCH(qint64, total);
    QFETCH(int, value);
    const std::optional<int> percent = UpdateProgressDialog::percentOf(read, total);
    // value_or(-1) lets the rows write the empty result as -1.
    QCOMPARE(percent.value_or(-1), value);
}

QTEST_MAIN(UpdateDialogsTest)
#include "tst_updatedialogs.moc"
