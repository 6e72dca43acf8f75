// A cast that cannot see the screen ends at once with the engine's capture
// failure event and a log line that says why, instead of casting black or
// nothing while reporting success: the whole client (castwell-cast) against
// the simulated receiver, one way of not seeing the screen per row.
#include "KSWindowsSDK.h"
#include "ReceiverSimulator.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// From the start of the program to the event; what the engine needs is a
// connection and one look at the display. Under AddressSanitizer every step
// is slower.
#if defined(__SANITIZE_ADDRESS__)
const int EventWithinMs = 6000;
#else
const int EventWithinMs = 2000;
#endif

// A private X server that takes only clients with its cookie.
class RefusingXServer
{
public:
    bool start(const QString &dir)
    {
        const QString auth = dir + QStringLiteral("/server.xauth");
        QProcess xauth;
        xauth.start(QStringLiteral("xauth"), {QStringLiteral("-f"), auth, QStringLiteral("add"), QStringLiteral(":0"),
                                              QStringLiteral("MIT-MAGIC-COOKIE-1"),
                                              QStringLiteral("0123456789abcdef0123456789abcdef")});
        if (!xauth.waitForFinished(5000) || xauth.exitCode() != 0)
            return false;
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-auth"),
                                                auth, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("640x480x24")});
        if (!m_server.waitForStarted(5000))
            return false;
        QElapsedTimer clock;
        clock.start();
        QByteArray out;
        while (!out.contains('\n') && clock.elapsed() < 10000 && m_server.state() == QProcess::Running) {
            m_server.waitForReadyRead(100);
            out += m_server.readAllStandardOutput();
        }
        m_display = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
        return out.contains('\n');
    }
    ~RefusingXServer()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(3000))
            m_server.kill();
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

// A session bus of our own on which no service runs or can be started.
class EmptyBus
{
public:
    bool start(const QString &dir)
    {
        m_address = QStringLiteral("unix:path=") + dir + QStringLiteral("/bus");
        const QString config = dir + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>"
                   + m_address.toUtf8()
                   + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                     "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!m_daemon.canReadLine() && clock.elapsed() < 10000 && m_daemon.state() == QProcess::Running)
            m_daemon.waitForReadyRead(100);
        return m_daemon.canReadLine();
    }
    ~EmptyBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace

class TestCaptureFailure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void castEndsWithTheReason_data();
    void castEndsWithTheReason();

private:
    QTemporaryDir m_dir;
    RefusingXServer m_refusing;
    EmptyBus m_bus;
};

void TestCaptureFailure::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_refusing.start(m_dir.path()), "no X server of our own");
    QVERIFY2(m_bus.start(m_dir.path()), "no session bus of our own");
}

void TestCaptureFailure::castEndsWithTheReason_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("why");
    const QString noBus = QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") + m_dir.path() + QStringLiteral("/none");
    QTest::newRow("no display") << QStringList{QStringLiteral("CASTWELL_SESSION=x11")} << int(CAPTURE_NO_DISPLAY)
                                << QStringLiteral("DISPLAY is not set");
    QTest::newRow("display not there") << QStringList{QStringLiteral("CASTWELL_SESSION=x11"),
                                                      QStringLiteral("DISPLAY=:4711")}
                                       << int(CAPTURE_NO_DISPLAY) << QStringLiteral("refused the connection");
    QTest::newRow("display refuses us")
        << QStringList{QStringLiteral("CASTWELL_SESSION=x11"), QStringLiteral("DISPLAY=") + m_refusing.display(),
                       QStringLiteral("XAUTHORITY=") + m_dir.path() + QStringLiteral("/ours.xauth")}
        << int(CAPTURE_NO_DISPLAY) << QStringLiteral("refused the connection");
    QTest::newRow("malformed display") << QStringList{QStringLiteral("CASTWELL_SESSION=x11"),
                                                      QStringLiteral("DISPLAY=no-such:display:x")}
                                       << int(CAPTURE_NO_DISPLAY) << QStringLiteral("DISPLAY");
    QTest::newRow("wayland, no session bus") << QStringList{QStringLiteral("CASTWELL_SESSION=wayland"), noBus}
                                             << int(CAPTURE_NO_PORTAL) << QStringLiteral("no session bus");
    QTest::newRow("wayland, no portal on the bus")
        << QStringList{QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("WAYLAND_DISPLAY=wayland-0"),
                       QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + m_bus.address()}
        << int(CAPTURE_NO_PORTAL) << QStringLiteral("ServiceUnknown");
}

void TestCaptureFailure::castEndsWithTheReason()
{
    QFETCH(QStringList, environment);
    QFETCH(int, failure);
    QFETCH(QString, why);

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
    cast.start(testenv::binary(QStringLiteral("castwell-cast")),
               {QStringLiteral("--receiver"), receiver.bindAddress(), QStringLiteral("--seconds"),
                QStringLiteral("30"), QStringLiteral("--verbose")});
    QVERIFY(cast.waitForStarted(5000));
    QByteArray out;
    QByteArray err;
    const QByteArray expected = "event 7 " + QByteArray::number(failure) + '\n';
    qint64 eventMs = -1;
    while (cast.state() == QProcess::Running && clock.elapsed() < 20000) {
        cast.waitForFinished(20);
        out += cast.readAllStandardOutput();
        err += cast.readAllStandardError();
        if (eventMs < 0 && out.contains(expected))
            eventMs = clock.elapsed();
    }
    out += cast.readAllStandardOutput();
    err += cast.readAllStandardError();
    const QString log = QString::fromUtf8(err);
    const QString context = QString::fromUtf8(out) + QStringLiteral("\n--- log\n") + log.right(3000);
    QVERIFY2(cast.state() == QProcess::NotRunning,
             qPrintable(QStringLiteral("the cast did not end by itself\n") + context));
    if (eventMs < 0 && out.contains(expected))
        eventMs = clock.elapsed();
    QVERIFY2(eventMs >= 0, qPrintable(context));
    qInfo() << "event" << eventMs << "ms after the start";
    QVERIFY2(eventMs < EventWithinMs, qPrintable(context));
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

QTEST_GUILESS_MAIN(TestCaptureFailure)
#include "tst_capture_failure.moc"
