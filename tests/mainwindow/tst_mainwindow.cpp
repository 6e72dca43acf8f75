// The main window against the simulated receiver across the network lab:
// the scan pages, a connection with its heartbeat, a cast started and
// stopped, a cast that cannot capture the screen, the receiver's OPS
// address, a lost connection, the options that write the settings, and the
// help file's copy.
#include "BrivanoMainWindow.h"
#include "DeviceInfo.h"
#include "KSWindowsSDK.h"
#include "LabEnvironment.h"
#include "LogCapture.h"
#include "NetworkGuard.h"
#include "ReceiverSimulator.h"
#include "Settings.h"
#include "Toast.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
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

// Takes the URLs the window opens in place of the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    QSharedPointer<LogCapture> log;

    std::unique_ptr<ReceiverSimulator> startSim(const QStringList &args = {})
    {
        return startSimAt(testenv::lab::rxAddress().toString(), args);
    }

    static std::unique_ptr<ReceiverSimulator> startSimAt(const QString &address, const QStringList &args = {})
    {
        auto sim = std::make_unique<ReceiverSimulator>(address);
        sim->setInReceiverNamespace(true);
        if (!sim->start(args))
            qWarning("%s", qPrintable(sim->output()));
        return sim;
    }

    // Host n of the lab's subnet (1 is this side, 2 the receiver).
    static QString labHost(quint32 n)
    {
        return QHostAddress((testenv::lab::rxAddress().toIPv4Address() & ~0xFFu) | n).toString();
    }

    // A second address on the receiver's side, where an OPS host listens.
    static QString opsAddress() { return labHost(3); }

    static QString unionReply(const QString &ops)
    {
        return QStringLiteral("{\"status\":\"union\",\"ops_ip\":\"%1\"}").arg(ops);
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
        QProcess ip;
        ip.start(QStringLiteral("ip"), {"-n", testenv::lab::rxNamespace(), "addr", "add", opsAddress() + "/24", "dev",
                                        qEnvironmentVariable("LAB_RX_IF")});
        QVERIFY(ip.waitForFinished(5000));
        QVERIFY2(ip.exitCode() == 0, ip.readAllStandardError().constData());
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

    // A cast whose screen cannot be captured (here as the engine reports it)
    // returns to the cast options with the reason shown, in the user's words.
    void captureFailureEndsTheCastWithItsReason_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("shown");
        QTest::newRow("declined") << int(CAPTURE_REFUSED)
                                  << QStringLiteral("Screen sharing was declined, so nothing is cast.");
        QTest::newRow("no portal") << int(CAPTURE_NO_PORTAL)
                                   << QStringLiteral("Cannot cast: this desktop offers no screen sharing portal.");
        QTest::newRow("no display") << int(CAPTURE_NO_DISPLAY)
                                    << QStringLiteral("Cannot cast: the X display cannot be opened.");
    }

    void captureFailureEndsTheCastWithItsReason()
    {
        QFETCH(int, failure);
        QFETCH(QString, shown);
        const auto sim = startSim();
        BrivanoMainWindow window;
        window.show();
        connectTo(window, QStringLiteral("Living Room"));
        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageCast));
        QVERIFY(sim->waitForRequests(QStringLiteral("SETUP"), 1, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), 10000);

        window.on_stream_calback(STREAM_CAPTURE_FAILED, reinterpret_cast<void *>(quintptr(failure)));
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageConnectSuccess));
        QVERIFY(!window.isMinimized());
        QVERIFY(sim->waitForRequests(QStringLiteral("TEARDOWN"), 1, 5000));
        QLabel *message = toastInstance()->findChild<QLabel *>(QStringLiteral("message"));
        QVERIFY(message);
        QCOMPARE(message->text(), shown);
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }

    // A receiver whose heartbeat answers each carry a thousand flipping start
    // and stop commands: the window casts and stops at most once per
    // heartbeat, and a burst that meets a busy GUI thread queues one start or
    // stop, not one per command.
    void receiverCommandBurstsQueueOneStartOrStop()
    {
        const auto sim = startSim({"--heartbeat-flip", "1000"});
        QVERIFY(sim->isRunning());
        BrivanoMainWindow window;
        window.show();
        connectTo(window, QStringLiteral("Living Room"));
        QVERIFY(sim->waitForRecords(QStringLiteral("heartbeat"), QStringLiteral("reply"), 6, 10000));
        QTest::qWait(200);
        const int answers = sim->records(QStringLiteral("heartbeat"), QStringLiteral("reply")).size();
        const int requests = log->matching(QStringLiteral("is request")).size();
        QVERIFY2(requests >= 1 && requests <= answers,
                 qPrintable(QStringLiteral("%1 requests from %2 answers").arg(requests).arg(answers)));
        QVERIFY(log->matching(QStringLiteral("update page widget  6")).size() <= answers);

        // The GUI thread busy for a while: the requests of several heartbeats
        // meet one queued call, which acts on the newest.
        log->clear();
        const int before = sim->records(QStringLiteral("heartbeat"), QStringLiteral("reply")).size();
        QThread::msleep(4500);
        const int whileBusy = sim->records(QStringLiteral("heartbeat"), QStringLiteral("reply")).size() - before;
        QElapsedTimer handling;
        handling.start();
        QCoreApplication::sendPostedEvents();
        const qint64 handledMs = handling.elapsed();
        const int reactions = log->matching(QStringLiteral("is request")).size();
        qInfo("%d requests from %d answers; %d reactions, in %lld ms, to %d answers while busy", requests, answers,
              reactions, handledMs, whileBusy);
        QVERIFY2(whileBusy >= 4, qPrintable(QString::number(whileBusy)));
        // One, and one more when a request came while the first was handled.
        QVERIFY2(reactions >= 1 && reactions <= 2,
                 qPrintable(QStringLiteral("%1 reactions to %2 answers").arg(reactions).arg(whileBusy)));
        QVERIFY2(handledMs < 5000, qPrintable(QString::number(handledMs)));
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }

    void opsAddressRedirectsTheCast()
    {
        const auto opsHost = startSimAt(opsAddress());
        QVERIFY(opsHost->isRunning());
        const auto sim = startSim({"--server-info", unionReply(opsAddress())});
        BrivanoMainWindow window;
        window.show();
        connectTo(window, QStringLiteral("Board"));
        QTRY_COMPARE(log->matching(QStringLiteral("get the OPS IP:")).size(), 1);
        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QVERIFY(!log->matching(QStringLiteral("mirror to ops::")).isEmpty());
        // The session is set up with the OPS host, not with the receiver.
        QVERIFY(opsHost->waitForRequests(QStringLiteral("SETUP"), 1, 10000));
        QVERIFY(sim->requests(QStringLiteral("SETUP")).isEmpty());
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }

    void anEarlierReceiversOpsAddressIsNotUsed()
    {
        // The first receiver names an OPS host that is not there; the second
        // names none.
        const QString nowhere = labHost(4);
        const auto second = startSimAt(opsAddress());
        const auto first = startSim({"--server-info", unionReply(nowhere)});
        BrivanoMainWindow window;
        window.show();
        // The second connection begins before the first answer is handled.
        window.on_clicked_connect_device(testenv::lab::rxAddress().toString(), false, QStringLiteral("Board"));
        window.on_clicked_connect_device(opsAddress(), false, QStringLiteral("Living Room"));
        QTRY_COMPARE_WITH_TIMEOUT(window.currentPage(), int(BrivanoMainWindow::PageConnectSuccess), 8000);
        // Both answers are in once the second receiver has answered its query.
        QVERIFY(ReceiverSimulator::waitUntil(
            [&] {
                for (const QJsonObject &m : second->records(QStringLiteral("text"), QStringLiteral("message")))
                    if (m.value(QStringLiteral("command")).toString() == QLatin1String("getserverinfo"))
                        return true;
                return false;
            },
            5000));
        QTest::qWait(300);
        QVERIFY(log->matching(QStringLiteral("get the OPS IP:")).isEmpty());
        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QVERIFY(log->matching(QStringLiteral("mirror to ops::")).isEmpty());
        QVERIFY(second->waitForRequests(QStringLiteral("SETUP"), 1, 10000));
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }

    void helpCopyLeavesTheUsersFilesAlone()
    {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(QDir().mkpath(documents));
        QFile mine(documents + QStringLiteral("/faq.pdf"));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("the user's own notes");
        mine.close();
        UrlCatcher opened;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        BrivanoMainWindow window;
        window.showHelp();
        window.showHelp(); // the second copy replaces the first
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("the user's own notes"));
        QCOMPARE(opened.urls.size(), 2);
        const QString copy = opened.urls.last().toLocalFile();
        QCOMPARE(QFileInfo(copy).path(), QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        QFile resource(QStringLiteral(":/res/res/faq.pdf"));
        QFile copied(copy);
        QVERIFY(resource.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), resource.readAll());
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
