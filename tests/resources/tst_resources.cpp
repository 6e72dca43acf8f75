/*
 * Checks the compiled-in resource bundle: each expected entry is readable and non-empty, only the
 * style sheet is zlib-compressed, PDFs and PNGs have valid content, and some images have fixed
 * pixel sizes. The style sheet must be pure ASCII and point only at files that exist, and
 * polishing widgets under it must produce no parse warnings. A message handler fills the shared
 * g_messages list during that step. The translation catalogues are loaded with QTranslator and
 * checked per context and key, including keys that must stay untranslated.
 */
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QResource>
#include <QTranslator>
#include <QtTest>

namespace {

// Filled only by collectMessages while styleSheetParses has it installed; that test clears it
// first, so messages from earlier tests never count.
QStringList g_messages;

// Keeps every message text whatever its type or source location, so warnings from Qt's style sheet
// parser land in g_messages.
void collectMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages.append(message);
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void carriedEntries_data();
    void carriedEntries();
    void styleSheetParses();
    void catalogues_data();
    void catalogues();
};

void TestResources::carriedEntries_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size"); // empty: any size

    // Each of these becomes a row with an empty QSize, so only readability and image validity are
    // checked, not dimensions.
    const char *const pictures[] = {
        "icon.png", "bg_dialog.png", "bg_dialog_ps.png", "feeback_dailog_bg.PNG",
        "preview_confirm_bg.png", "ic_delete.png", "ic_delete_left.png", "ic_menu.png",
        "ic_menu_left.png", "ic_question.png", "ic_question_left.png",
        "ic_down_arrow_normal.png", "ic_down_arrow_focus.png", "ic_up_arrow_normal.png",
        "ic_up_arrow_focus.png", "ic_screen_normal.png", "ic_app_normal.png", "min_normal.png",
        "min_pressed.png", "menu_normal.png", "menu_fullscreen.png", "icon_arrow_left.png",
        "icon_arrow_right.png", "icon_arrow_right_pressed.png", "icon_home_right_panel.png",
        "icon_home_right_panel_pressed.png", "icon_right_panel_back.png",
        "icon_right_panel_back_pressed.png", "about_dialog_bg.png", "background.png",
        "brivano_logo.png", "ic_app_focused.png", "ic_screen_focused.png", "min.png"};
    // The row is named after the bare file name, and the path is built under the ":/res/res/"
    // prefix that every entry here shares.
    for (const char *name : pictures)
        QTest::newRow(name) << QStringLiteral(":/res/res/%1").arg(QLatin1String(name)) << QSize();

    // Sizes the windows' layouts and the spinner rely on.
    QTest::newRow("loading.png") << ":/res/res/loading.png" << QSize(90, 90);
    QTest::newRow("ic_radio_btn_none.png") << ":/res/res/ic_radio_btn_none.png" << QSize(30, 30);
    QTest::newRow("ic_radio_btn_focus.png") << ":/res/res/ic_radio_btn_focus.png" << QSize(30, 30);
    QTest::newRow("bg_dialog_apps_list.png") << ":/res/res/bg_dialog_apps_list.png" << QSize(366, 294);

    // Non-image entries only need to open with data; the PDF also gets its signature checked, and
    // the catalogues are read in depth by catalogues().
    QTest::newRow("faq.pdf") << ":/res/res/faq.pdf" << QSize();
    QTest::newRow("blue.css") << ":/res/res/blue.css" << QSize();
    QTest::newRow("en.qm") << ":/res/res/en.qm" << QSize();
    QTest::newRow("zh.qm") << ":/res/res/zh.qm" << QSize();
}

void TestResources::carriedEntries()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);

    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray data = file.readAll();
    QVERIFY(!data.isEmpty());

    // Only the style sheet is stored compressed, and then with zlib.
    const bool css = path.endsWith(QLatin1String(".css"));
    // QResource reports how the entry is stored in the bundle, not the data QFile returns, so a
    // sheet stored uncompressed or an image stored with zlib fails here even though reading works.
    QCOMPARE(QResource(path).compressionAlgorithm(),
             css ? QResource::Compression::ZlibCompression : QResource::Compression::NoCompression);

    // The PNG check ignores case so that the entry ending in ".PNG" is still decoded; other
    // extensions get no content check.
    if (path.endsWith(QLatin1String(".pdf"))) {
        QVERIFY(data.startsWith("%PDF"));
    } else if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        // fromData picks the decoder from the bytes, so a file that is not really an image gives a
        // null QImage.
        const QImage image = QImage::fromData(data);
        QVERIFY(!image.isNull());
        // A default QSize is (-1, -1), which counts as empty, so rows without an expected size
        // skip the comparison.
        if (!size.isEmpty())
            QCOMPARE(image.size(), size);
    }
}

void TestResources::styleSheetParses()
{
    QFile file(QStringLiteral(":/res/res/blue.css"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The size floor catches a truncated or stub sheet, and the NUL check catches binary data
    // stored under the .css name.
    QVERIFY(bytes.size() > 4000);
    QVERIFY(!bytes.contains('\0'));
    for (char c : bytes)
        QVERIFY2(static_cast<unsigned char>(c) < 0x80, "the sheet is read as Latin-1; keep it ASCII");

    const QString sheet = QString::fromLatin1(bytes);
    // Captures the raw text between the parentheses, so a quoted target would keep its quotes and
    // then fail the exists check below.
    const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QString target = it.next().captured(1);
        QVERIFY2(QFile::exists(target), qPrintable(target));
    }

    // The handler is installed only around the polish step, so only warnings from applying this
    // sheet are judged.
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
    // Setting the sheet alone does not parse it for each widget; the ensurePolished calls below
    // force the style to apply it to a menu, a button and a line edit.
    qApp->setStyleSheet(sheet);
    QMenu menu;
    // A checkable item makes the menu style its check indicator too, so rules for that part are
    // applied.
    menu.addAction(QStringLiteral("item"))->setCheckable(true);
    QPushButton button;
    QLineEdit edit;
    menu.ensurePolished();
    button.ensurePolished();
    edit.ensurePolished();
    // The sheet and the previous handler are restored before any QVERIFY can return early, so a
    // failure here cannot leave the custom style or the collector active.
    qApp->setStyleSheet(QString());
    qInstallMessageHandler(previous);

    // Only "Could not parse" messages fail the test; any other warning gathered during polishing
    // is tolerated.
    for (const QString &message : qAsConst(g_messages))
        QVERIFY2(!message.contains(QLatin1String("Could not parse")), qPrintable(message));
}

// Each row names a catalogue, a translation context, a source key and the exact text expected.
void TestResources::catalogues_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");

    const QString en = QStringLiteral(":/res/res/en.qm");
    const QString zh = QStringLiteral(":/res/res/zh.qm");
    QTest::newRow("en row connect") << en << "KestroDeviceItemWidget" << "str_connect" << "Connect";
    QTest::newRow("zh row connect") << zh << "KestroDeviceItemWidget" << "str_connect" << "连接";
    QTest::newRow("en password error") << en << "BrivanoPasswordDialog" << "str_password_erro" << "Password error!";
    // The key "Dialog" resolves differently by context: two dialogs share one title,
    // DialogSendLogFail gets another, and Toast gets none. This shows that the context must match
    // exactly.
    QTest::newRow("zh password title") << zh << "BrivanoPasswordDialog" << "Dialog" << "Tolvane";
    QTest::newRow("en password checking") << en << "BrivanoPasswordDialog" << "str_checking_ps"
                                          << "Checking the password...";
    QTest::newRow("zh password checking") << zh << "BrivanoPasswordDialog" << "str_checking_ps" << "正在验证密码...";
    QTest::newRow("en connecting") << en << "BrivanoMainWindow" << "connect_to%1" << "Conect to %1";
    QTest::newRow("zh connecting") << zh << "BrivanoMainWindow" << "connect_to%1" << "正在连接到设备 %1";
    QTest::newRow("zh no devices") << zh << "BrivanoMainWindow" << "str_unfind_device"
                                   << "未搜索到设备，请确定电脑已连接到大屏热点或与大屏连接到同一网络下";
    QTest::newRow("en stream mode menu") << en << "BrivanoMainWindow" << "str_display_mode" << "Auto select";
    QTest::newRow("zh tv mirror") << zh << "BrivanoMainWindow" << "str_tvMirror" << "反镜像";
    QTest::newRow("en tray tip") << en << "BrivanoMainWindow" << "Loomtide" << "Castwell";
    QTest::newRow("en preview ok") << en << "PreviewConfirmDialog" << "str_OK" << "Disconnect";
    QTest::newRow("en about version") << en << "AboutDialog" << "sf_Version %1" << "Software Version: %1";
    QTest::newRow("en confirm title") << en << "DialogConfirm" << "Confirm" << "Feedback";
    QTest::newRow("en check failed") << en << "UpdateProgressDialog" << "CheckingFileFailed" << "Check File Failed ";
    QTest::newRow("zh updating") << zh << "UpdateProgressDialog" << "Updating" << "下载中...";
    QTest::newRow("en update title") << en << "UpdateMessageDialog" << "Dialog" << "Tolvane";
    QTest::newRow("en feedback tip") << en << "DialogFreedBack" << "str_feedback_tip"
                                     << "Please leave your valuable comments\nduring the use process.";
    QTest::newRow("en send failed title") << en << "DialogSendLogFail" << "Dialog" << "Feedback";
    QTest::newRow("zh package not opened")
        << zh << "UpdateManager"
        << "The update was downloaded, but no package installer could be opened. Install it from:\n%1"
        << "更新已下载，但无法打开软件包安装程序。请从这里自行安装：\n%1";
    QTest::newRow("zh already running") << zh << "QObject" << "str_already_running" << "程序已经运行！";
    // Texts the catalogues leave out on purpose show as written.
    QTest::newRow("en toast title") << en << "Toast" << "Dialog" << "";
    QTest::newRow("zh ignore") << zh << "UpdateMessageDialog" << "Ignore" << "";
}

// A fresh translator per row keeps the catalogues apart. The context is passed as Latin-1 and the
// key as UTF-8, so keys with non-ASCII text would still match as stored.
void TestResources::catalogues()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, context);
    QFETCH(QString, key);
    QFETCH(QString, text);

    QTranslator translator;
    // Fails when the .qm resource is missing or unreadable, before any lookup.
    QVERIFY(translator.load(catalogue));
    QCOMPARE(translator.translate(context.toLatin1().constData(), key.toUtf8().constData()), text);
}

// QTEST_MAIN builds the widget application object that qApp and the widgets in styleSheetParses
// need.
QTEST_MAIN(TestResources)
#include "tst_resources.moc"
