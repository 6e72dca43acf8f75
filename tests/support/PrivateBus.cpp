#include "PrivateBus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

namespace {

const QString Program = QStringLiteral("dbus-daemon");
constexpr int StartMs = 5000;
// The daemon prints its address once it listens; a loaded machine takes
// well under this.
constexpr int ListenMs = 10000;
constexpr int StopMs = 3000;

} // namespace

bool PrivateBus::isInstalled()
{
    return !QStandardPaths::findExecutable(Program).isEmpty();
}

bool PrivateBus::fail(const QString &why)
{
    m_failure = why;
    const QByteArray err = m_daemon.readAllStandardError().trimmed();
    if (!err.isEmpty())
        m_failure += QStringLiteral(": ") + QString::fromLocal8Bit(err.right(1000));
    return false;
}

bool PrivateBus::start()
{
    if (!isInstalled())
        return fail(QStringLiteral("dbus-daemon is not installed"));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return fail(QStringLiteral("XDG_RUNTIME_DIR is not set"));
    // A folder of its own, so that any number of buses in one test, or in
    // tests that share a runtime folder, never meet on one socket.
    m_dir = std::make_unique<QTemporaryDir>(runtime + QStringLiteral("/bus-XXXXXX"));
    if (!m_dir->isValid())
        return fail(QStringLiteral("no folder for the bus in ") + runtime + QStringLiteral(": ") + m_dir->errorString());
    m_address = QStringLiteral("unix:path=") + m_dir->path() + QStringLiteral("/bus");
    // Not the system's session configuration: that one lists the services
    // the bus may start, and a call to a name the test does not play must
    // fail at once instead of starting the desktop's real service.
    const QString config = m_dir->path() + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write ") + config + QStringLiteral(": ") + file.errorString());
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>"
               + m_address.toUtf8()
               + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                 "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();

    m_daemon.start(Program, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                             QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(StartMs))
        return fail(QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString());
    // In steps, so that a daemon that ends at once is not waited for.
    QElapsedTimer clock;
    clock.start();
    while (!m_daemon.canReadLine() && clock.elapsed() < ListenMs && m_daemon.state() == QProcess::Running)
        m_daemon.waitForReadyRead(100);
    if (m_daemon.canReadLine())
        return true;
    if (m_daemon.state() != QProcess::Running)
        return fail(QStringLiteral("dbus-daemon ended before it listened"));
    return fail(QStringLiteral("dbus-daemon gave no address within %1 ms").arg(ListenMs));
}

PrivateBus::~PrivateBus()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(StopMs)) {
        m_daemon.kill();
        m_daemon.waitForFinished(StopMs);
    }
}
