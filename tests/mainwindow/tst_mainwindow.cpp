// The main window against the simulated receiver across the network lab:
// the scan pages, a connection with its heartbeat, a cast started and
// stopped, the receiver's OPS address, a lost connection, and the options
// that write the settings.
#include "BrivanoMainWindow.h"
#include "DeviceInfo.h"
#include "LabEnvironment.h"
#include "LogCapture.h"
#include "NetworkGuard.h"
#include "ReceiverSimulator.h"
#include "Settings.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

QAction *action(BrivanoMainWindow &window, const QString &text)
{
    for (QAction *a : window.findChildren<QAction *>()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

QString labelText(BrivanoMainWindow &window, const char *name)
{
    return window.findChild<QLabel *>(QLatin1String(name))->text();
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    QSharedPointer<LogCapture> log;

    std::unique_ptr<ReceiverSimulator> startSim(const QStringList &args = {})
    {
        auto sim = std::make_unique<ReceiverSimulator>(testenv::lab::rxAddress().toString());
        sim->setInReceiverNamespace(true);
        if (!sim->start(args))
            qWarning("%s", qPrintable(sim->output()));
        return sim;
    }

    void connectTo(BrivanoMainWindow &window, const QString &name)
    {
        window.on_clicked_connect_device(testenv::lab::rxAddress().toString(), false, name);
        QTRY_COMPARE_WITH_TIMEOUT(window.currentPage(), int(BrivanoMainWindow::PageConnectSuccess), 8000);
    }

private slots:
    void initTestCase()
    {
        CASTWELL_REQUIRE_ISOLATED_NETWORK();
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        auto *english = new QTranslator(this);
        QVERIFY(english->load(QStringLiteral(":/res/res/en.qm")));
        QCoreApplication::installTranslator(english);
        log = LogCapture::install();
    }

    void init() { log->clear(); }

    void scanShowsNoDevicesThenTheList()
    {
        BrivanoMainWindow window;
        window.show();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageLoading));
        QCOMPARE(labelText(window, "label_loading"), QStringLiteral("Searching..."));
        QTRY_COMPARE_WITH_TIMEOUT(window.currentPage(), int(BrivanoMainWindow::PageUnfindDevices), 7000);
        QCOMPARE(labelText(window, "label_unfind_device"), QStringLiteral("No devices"));

        // A batch after the wait still shows the list.
        const std::optional<DeviceInfo> receiver
            = DeviceInfo::fromDiscoveryReply("sim:Living Room:1:1920:1080:f=0", testenv::lab::rxAddress());
        QVERIFY(receiver);
        window.deviceAvailibleList(new QList<DeviceInfo>{*receiver});
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageDeviceList));

        window.findChild<QPushButton *>(QStringLiteral("btn_refresh"))->click();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageLoading));
        window.deviceAvailibleList(new QList<DeviceInfo>{*receiver});
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageDeviceList));

        for (int code : {0, 5, 9, 18}) {
            window.updatePageWidget(code);
            QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageDeviceList));
        }
        QCOMPARE(log->matching(QStringLiteral("update page widget ")).size(), 4);
    }

    void connectCastStopAndDisconnect()
    {
        const auto sim = startSim();
        QVERIFY(sim->isRunning());
        BrivanoMainWindow window;
        window.show();
        QPushButton *menu = window.findChild<QPushButton *>(QStringLiteral("btn_menu"));
        QVERIFY(!menu->isVisible());
        connectTo(window, QStringLiteral("Living Room"));
        QVERIFY(menu->isVisible());
        QVERIFY(window.findChild<QPushButton *>(QStringLiteral("btn_screen_select"))->isChecked());
        QVERIFY(sim->waitForRecords(QStringLiteral("heartbeat"), QStringLiteral("request"), 2, 5000));

        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageCast));
        QCOMPARE(labelText(window, "label_had_cast_tip"), QStringLiteral("Cast to Living Room"));
        QVERIFY(sim->waitForRequests(QStringLiteral("SETUP"), 1, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), 10000);
        QVERIFY(sim->waitForRecords(QStringLiteral("video"), QStringLiteral("packet"), 3, 10000));

        window.findChild<QPushButton *>(QStringLiteral("btn_dis_cast"))->click();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageConnectSuccess));
        QVERIFY(!window.isMinimized());
        QVERIFY(sim->waitForRequests(QStringLiteral("TEARDOWN"), 1, 5000));

        window.findChild<QPushButton *>(QStringLiteral("btn_disconnect"))->click();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageDeviceList));
        QVERIFY(!menu->isVisible());
        QVERIFY(sim->waitForRecords(QStringLiteral("text"), QStringLiteral("disconnect"), 1, 5000));

        // A second connection works like the first.
        connectTo(window, QStringLiteral("Living Room"));
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }

    void opsAddressRedirectsTheCast()
    {
        const QString ops = testenv::lab::rxAddress().toString();
        const auto sim = startSim({"--server-info", QStringLiteral("{\"status\":\"union\",\"ops_ip\":\"%1\"}").arg(ops)});
        BrivanoMainWindow window;
        window.show();
        connectTo(window, QStringLiteral("Board"));
        QTRY_COMPARE(log->matching(QStringLiteral("get the OPS IP:")).size(), 1);
        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QVERIFY(!log->matching(QStringLiteral("mirror to ops::")).isEmpty());
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }

    void lostConnectionDuringACastReturnsToTheList()
    {
        auto sim = startSim({"--password-config", "close:2"});
        BrivanoMainWindow window;
        window.show();
        connectTo(window, QStringLiteral("Living Room"));
        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageCast));
        QTRY_COMPARE_WITH_TIMEOUT(window.currentPage(), int(BrivanoMainWindow::PageDeviceList), 10000);
        QVERIFY(!window.isMinimized());
        QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("btn_menu"))->isVisible());
    }

    void optionsWriteTheirSettings()
    {
        setSoundEnable(2);
        setAspectRatio(0);
        setStreamMode(2);
        BrivanoMainWindow window;
        QVERIFY(action(window, QStringLiteral("Keep ratio"))->isChecked());
        QVERIFY(action(window, QStringLiteral("Optimize quality"))->isChecked());
        QAction *sound = action(window, QStringLiteral("Sound"));
        QVERIFY(!sound->isChecked());
        sound->trigger();
        QCOMPARE(getSoundEnable(), 0);
        sound->trigger();
        QCOMPARE(getSoundEnable(), 1);
        action(window, QStringLiteral("Full Screen"))->trigger();
        QCOMPARE(getAspectRatio(), 1);
        action(window, QStringLiteral("Optimize speed"))->trigger();
        QCOMPARE(getStreamMode(), 0);
        QVERIFY(!action(window, QStringLiteral("Optimize quality"))->isChecked());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
