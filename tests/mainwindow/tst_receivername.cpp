// Receiver names on the main window, on a real X screen (built twice: run
// at 1920 x 1080 and at 1366 x 768). However long or wide the name a
// receiver sends, each label that shows it elides it to the label's own
// width, and the window keeps its form's size with every button inside it
// and on the screen: in the device list, on the connecting page and on the
// cast page. With CASTWELL_SCREENSHOTS set to a folder, every page checked
// is also saved there as a PNG.
#include "BrivanoMainWindow.h"
#include "DeviceInfo.h"
#include "KestroDeviceListView.h"
#include "LabEnvironment.h"
#include "LogCapture.h"
#include "MainWindowGeometry.h"
#include "NetworkGuard.h"
#include "ReceiverSimulator.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

QString repeated(const QString &part, int length)
{
    QString text;
    while (text.size() < length)
        text += part;
    return text.left(length);
}

// The name as the receiver's reply carries it, read as discovery reads it.
QString receivedName(const QString &sent)
{
    const std::optional<DeviceInfo> info = DeviceInfo::fromDiscoveryReply(
        QStringLiteral("sim:%1:1:1920:1080:f=0").arg(sent).toUtf8(), testenv::lab::rxAddress());
    return info ? info->name : QString();
}

} // namespace

class TestReceiverName : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReceiverSimulator> sim;
    QSharedPointer<LogCapture> log;
    QRect contentColumn;

    // Lets the layouts follow a new text, then checks the window and the
    // label that shows text.
    void checkLabel(BrivanoMainWindow &window, QLabel *label, const QString &text, const QString &page)
    {
        QTest::qWait(100);
        const QString where = QStringLiteral("%1, %2: ").arg(QLatin1String(QTest::currentDataTag()), page);
        if (!qEnvironmentVariableIsEmpty("CASTWELL_SCREENSHOTS")) {
            const QSize screen = QGuiApplication::primaryScreen()->size();
            window.grab().save(QStringLiteral("%1/%2x%3-%4-%5.png")
                                   .arg(qEnvironmentVariable("CASTWELL_SCREENSHOTS"))
                                   .arg(screen.width())
                                   .arg(screen.height())
                                   .arg(QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')),
                                        page));
        }

        QCOMPARE(window.size(), MainWindowGeometry::windowSize(window.windowScale()));
        const QRect screenArea = QGuiApplication::primaryScreen()->geometry();
        QVERIFY2(screenArea.contains(window.frameGeometry()), qPrintable(where + "window off the screen"));
        // The window is transparent around its panel: what it shows must stay
        // on the panel's content column, where it was before any name.
        const QWidget *column = window.findChild<QWidget *>(QStringLiteral("widget_main"));
        const QRect content(column->mapTo(&window, QPoint(0, 0)), column->size());
        QCOMPARE(content, contentColumn);
        for (const QPushButton *button : window.findChildren<QPushButton *>()) {
            if (!button->isVisible())
                continue;
            const QRect inWindow(button->mapTo(&window, QPoint(0, 0)), button->size());
            QVERIFY2(content.contains(inWindow), qPrintable(where + button->objectName() + " off the panel"));
        }

        QVERIFY2(label->isVisible(), qPrintable(where + "label hidden"));
        const QRect labelInWindow(label->mapTo(&window, QPoint(0, 0)), label->size());
        QVERIFY2(content.contains(labelInWindow), qPrintable(where + "label off the panel"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        const QFontMetrics metrics(label->font());
        const int room = label->contentsRect().width();
        const int shown = metrics.horizontalAdvance(label->text());
        QVERIFY2(shown <= room, qPrintable(where + QStringLiteral("text %1 px in %2 px").arg(shown).arg(room)));
        // One line, which the label's height holds.
        QVERIFY2(!label->text().contains(QLatin1Char('\n')) && metrics.height() <= label->contentsRect().height(),
                 qPrintable(where + "not one line"));
        // Line breaks show as blanks.
        const QString line =
            QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        if (metrics.horizontalAdvance(line) <= room)
            QCOMPARE(label->text(), line);
        else
            QVERIFY2(label->text().endsWith(QChar(0x2026)), qPrintable(where + label->text()));
    }

private slots:
    void initTestCase()
    {
        CASTWELL_REQUIRE_ISOLATED_NETWORK();
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QVERIFY2(screen == QSize(1920, 1080) || screen == QSize(1366, 768),
                 qPrintable(QString::number(screen.width())));
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        auto *english = new QTranslator(this);
        QVERIFY(english->load(QStringLiteral(":/res/res/en.qm")));
        QCoreApplication::installTranslator(english);
        sim = std::make_unique<ReceiverSimulator>(testenv::lab::rxAddress().toString());
        sim->setInReceiverNamespace(true);
        QVERIFY2(sim->start(), qPrintable(sim->output()));
        log = LogCapture::install();
    }

    void init() { log->clear(); }

    void cleanupTestCase() { sim.reset(); }

    void everyLabelFits_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::newRow("short") << QStringLiteral("Hall");
        QTest::newRow("49 characters without blanks")
            << QStringLiteral("MeetingRoom3F_EastWing_BuildingC_InteractivePanel");
        QTest::newRow("128 characters") << QStringLiteral(
            "Interactive Flat Panel in the Main Conference Room on the Third Floor of the East Wing, Building C, next "
            "to the Kitchen, Panel 4");
        QTest::newRow("128 characters without blanks") << QString(128, QLatin1Char('W'));
        QTest::newRow("313 characters, cut by discovery") << repeated(QStringLiteral("BoardRoomPanel"), 313);
        QTest::newRow("CJK") << repeated(QStringLiteral("第三会议室交互式智能平板"), 140);
        QTest::newRow("line breaks") << QStringLiteral("Hall\nsecond line\r\nthird line");
        QTest::newRow("markup") << QStringLiteral("<h1>Hall</h1><img src=\"x\" width=\"4000\">");
    }

    void everyLabelFits()
    {
        QFETCH(QString, sent);
        const QString name = receivedName(sent);
        QVERIFY(!name.isEmpty() && name.size() <= 128);

        BrivanoMainWindow window;
        window.show();
        window.centerOnScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QWidget *column = window.findChild<QWidget *>(QStringLiteral("widget_main"));
        contentColumn = QRect(column->mapTo(&window, QPoint(0, 0)), column->size());

        DeviceInfo info;
        info.name = name;
        info.ip = testenv::lab::rxAddress().toString();
        info.flags = QStringLiteral("0");
        window.deviceAvailibleList(new QList<DeviceInfo>{info});
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageDeviceList));
        auto *list = window.findChild<KestroDeviceListView *>(QStringLiteral("listWidget"));
        QWidget *deviceRow = list->itemWidget(list->item(0));
        QVERIFY(deviceRow);
        checkLabel(window, deviceRow->findChild<QLabel *>(QStringLiteral("name")), name, "list");
        if (QTest::currentTestFailed())
            return;
        const QRect rowInList(deviceRow->mapTo(list, QPoint(0, 0)), deviceRow->size());
        QVERIFY(list->rect().contains(rowInList));

        window.connectToReceiver(info.ip, false, name);
        QTRY_COMPARE_WITH_TIMEOUT(window.currentPage(), int(BrivanoMainWindow::PageConnectSuccess), 8000);
        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageCast));
        // Once the session stands the window minimises itself; it keeps its
        // size and its page.
        QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), 10000);
        checkLabel(window, window.findChild<QLabel *>(QStringLiteral("label_had_cast_tip")),
                   QStringLiteral("Cast to ") + name, "cast");
        if (QTest::currentTestFailed())
            return;
        window.findChild<QPushButton *>(QStringLiteral("btn_dis_cast"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!log->matching(QStringLiteral("Stream disconnect")).isEmpty(), 10000);
        QTest::qWait(100);
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageConnectSuccess));

        // What the keeper shows while it connects.
        window.updatePageWidget(BrivanoMainWindow::Connecting);
        checkLabel(window, window.findChild<QLabel *>(QStringLiteral("label_loading")),
                   QStringLiteral("Conect to ") + name, "connecting");
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }
};

QTEST_MAIN(TestReceiverName)
#include "tst_receivername.moc"
