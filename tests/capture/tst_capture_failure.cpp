// A cast that cannot see the screen ends at once with the engine's capture
// failure event and a log line that says why, instead of casting black or
// nothing (or another screen) while reporting success: the whole client
// (castwell-cast) against the simulated receiver, one way of not seeing the
// screen per row.
#include "DataFolder.h"
#include "KSWindowsSDK.h"
#include "PortalRequest.h"
#include "PortalScreenCast.h"
#include "PrivateBus.h"
#include "PrivateXvfb.h"
#include "ReceiverSimulator.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// From the engine's start (the tool's "starting" line) to the event: a
// connection and one look at the display, about 170 ms of work. A cast that
// waits on something (a connect or D-Bus timeout, a retry) takes seconds
// longer; the bound holds at a load of 3x the cores, where the program's
// own start-up alone took 4 s. Under AddressSanitizer every step is slower.
const int EventWithinMs = 2000 * testenv::TimeFactor;

// Owns the portal's name on a bus and takes every call to it without ever
// answering: a portal that is there but hangs.
class SilentPortal : public QDBusVirtualObject
{
public:
    bool start(const QString &address)
    {
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("silent")));
        return m_bus->isConnected() && m_bus->registerService(PortalRequest::Service)
            && m_bus->registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                            QDBusConnection::SubPath);
    }
    ~SilentPortal() override
    {
        if (m_bus) {
            m_bus->unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"), QDBusConnection::UnregisterTree);
            QDBusConnection::disconnectFromBus(QStringLiteral("silent"));
        }
    }
    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }

private:
    std::unique_ptr<QDBusConnection> m_bus;
};

} // namespace

class TestCaptureFailure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void castEndsWithTheReason_data();
    void castEndsWithTheReason();
    void cleanup();

private:
    QTemporaryDir m_dir;
    // Screens that cannot grow: one that takes only clients with its cookie,
    // one that takes every local client.
    PrivateXvfb m_refusing;
    PrivateXvfb m_fixed;
    PrivateBus m_bus;
    PrivateBus m_silentBus;
    SilentPortal m_silentPortal;
};

void TestCaptureFailure::initTestCase()
{
    // The cast's data folder, where the extended screen is chosen.
    QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
    QVERIFY(ensureDataFolder());
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_refusing.start(QStringLiteral("640x480x24"), m_dir.path() + QStringLiteral("/server.xauth")),
             qPrintable(m_refusing.failure()));
    QVERIFY2(m_fixed.start(QStringLiteral("1920x1080x24")), qPrintable(m_fixed.failure()));
    QVERIFY2(m_bus.start(), qPrintable(m_bus.failure()));
    QVERIFY2(m_silentBus.start(), qPrintable(m_silentBus.failure()));
    QVERIFY2(m_silentPortal.start(m_silentBus.address()), "the silent portal is not on its bus");
}

void TestCaptureFailure::castEndsWithTheReason_data()
{
    QTest::addColumn<QStringList>("environment");
    // The user chose the extended screen.
    QTest::addColumn<bool>("extended");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("why");
    // From the engine's start, beyond what the engine waits for.
    QTest::addColumn<int>("withinMs");
    const QString noBus = QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + m_dir.path() + QStringLiteral("/none");
    QTest::newRow("no display") << QStringList{QStringLiteral("CASTWELL_SESSION=x11")} << false
                                << int(CAPTURE_NO_DISPLAY) << QStringLiteral("DISPLAY is not set") << EventWithinMs;
    QTest::newRow("display not there") << QStringList{QStringLiteral("CASTWELL_SESSION=x11"),
                                                      QStringLiteral("DISPLAY=:4711")}
                                       << false << int(CAPTURE_NO_DISPLAY) << QStringLiteral("refused the connection")
                                       << EventWithinMs;
    QTest::newRow("display refuses us")
        << QStringList{QStringLiteral("CASTWELL_SESSION=x11"), QStringLiteral("DISPLAY=") + m_refusing.display(),
                       QStringLiteral("XAUTHORITY=") + m_dir.path() + QStringLiteral("/ours.xauth")}
        << false << int(CAPTURE_NO_DISPLAY) << QStringLiteral("refused the connection") << EventWithinMs;
    QTest::newRow("malformed display") << QStringList{QStringLiteral("CASTWELL_SESSION=x11"),
                                                      QStringLiteral("DISPLAY=no-such:display:x")}
                                       << false << int(CAPTURE_NO_DISPLAY) << QStringLiteral("DISPLAY") << EventWithinMs;
    // The extended screen of a screen that could not grow to take it: not
    // the primary screen in its place.
    QTest::newRow("extended screen on a screen that cannot grow")
        << QStringList{QStringLiteral("CASTWELL_SESSION=x11"), QStringLiteral("DISPLAY=") + m_fixed.display()} << true
        << int(CAPTURE_NO_VIRTUAL_MONITOR) << QStringLiteral("the extended screen does not exist") << EventWithinMs;
    QTest::newRow("wayland, no session bus") << QStringList{QStringLiteral("CASTWELL_SESSION=wayland"), noBus} << false
                                             << int(CAPTURE_NO_PORTAL) << QStringLiteral("no session bus") << EventWithinMs;
    // Nor the screens the portal would offer.
    QTest::newRow("wayland, extended screen without a virtual monitor")
        << QStringList{QStringLiteral("CASTWELL_SESSION=wayland"), noBus} << true << int(CAPTURE_NO_VIRTUAL_MONITOR)
        << QStringLiteral("the extended screen has no virtual monitor") << EventWithinMs;
    QTest::newRow("wayland, no portal on the bus")
        << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("WAYLAND_DISPLAY=wayland-0"),
                       QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + m_bus.address()}
        << false << int(CAPTURE_NO_PORTAL) << QStringLiteral("ServiceUnknown") << EventWithinMs;
    // There but silent: the call's own time-out runs out, and the reason
    // names it; not an absent portal.
    QTest::newRow("wayland, a portal that does not answer")
        << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("WAYLAND_DISPLAY=wayland-0"),
                       QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + m_silentBus.address()}
        << false << int(CAPTURE_PORTAL_FAILED)
        << QStringLiteral("did not answer within %1 s").arg(PortalScreenCast::CallTimeoutMs / 1000)
        << PortalScreenCast::CallTimeoutMs + EventWithinMs;
}

void TestCaptureFailure::castEndsWithTheReason()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, extended);
    QFETCH(int, failure);
    QFETCH(QString, why);
    QFETCH(int, withinMs);
    setExtendScreenEnable(extended ? 1 : 0);

    ReceiverSimulator receiver;
    QVERIFY2(receiver.start(), qPrintable(receiver.output()));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "CASTWELL_SESSION"})
        env.remove(QString::fromLatin1(name));
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    QProcess cast;
    cast.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceStarting;
    cast.start(testenv::binary(QStringLiteral("castwell-cast")),
               {QStringLiteral("--receiver"), receiver.bindAddress(), QStringLiteral("--seconds"),
                QStringLiteral("30"), QStringLiteral("--verbose")});
    QVERIFY(cast.waitForStarted(5000));
    QByteArray out;
    QByteArray err;
    const QByteArray expected = "event 7 " + QByteArray::number(failure) + '\n';
    qint64 eventMs = -1;
    qint64 startUpMs = -1;
    const auto look = [&] {
        out += cast.readAllStandardOutput();
        err += cast.readAllStandardError();
        if (!sinceStarting.isValid() && out.startsWith("starting\n")) {
            sinceStarting.start();
            startUpMs = clock.elapsed();
        }
        if (eventMs < 0 && sinceStarting.isValid() && out.contains(expected))
            eventMs = sinceStarting.elapsed();
    };
    // The overall limit only ends a cast that hangs; start-up on a loaded
    // machine may take seconds.
    while (cast.state() == QProcess::Running && clock.elapsed() < 20000 + withinMs) {
        cast.waitForFinished(20);
        look();
    }
    look();
    const QString log = QString::fromUtf8(err);
    const QString context = QString::fromUtf8(out) + QStringLiteral("\n--- log\n") + log.right(3000);
    QVERIFY2(cast.state() == QProcess::NotRunning,
             qPrintable(QStringLiteral("the cast did not end by itself\n") + context));
    QVERIFY2(eventMs >= 0, qPrintable(context));
    qInfo() << "event" << eventMs << "ms after the engine's start; the program took" << startUpMs << "ms to start it";
    QVERIFY2(eventMs < withinMs, qPrintable(context));
    // A failure, not a cast that went well: no connected or stopped event.
    QVERIFY2(!out.contains("event 0 ") && !out.contains("event 1 ") && !out.contains("event 3 "), qPrintable(context));
    QCOMPARE(cast.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cast.exitCode(), 1);
    const QRegularExpression line(QStringLiteral("Capture failed: .*") + QRegularExpression::escape(why));
    QVERIFY2(line.match(log).hasMatch(), qPrintable(context));
    // No picture went out, and the receiver was told the cast is over.
    QVERIFY(receiver.waitForRequests(QStringLiteral("TEARDOWN"), 1, 5000));
    for (const QJsonObject &packet : receiver.records(QStringLiteral("video"), QStringLiteral("packet")))
        QCOMPARE(packet.value(QStringLiteral("frames")).toInt(), 0);
}

void TestCaptureFailure::cleanup()
{
    setExtendScreenEnable(0);
}

QTEST_GUILESS_MAIN(TestCaptureFailure)
#include "tst_capture_failure.moc"
