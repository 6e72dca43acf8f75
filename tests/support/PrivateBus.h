#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A message bus of our own (a dbus-daemon on a socket in a folder of its
// own under the test's runtime folder), on which no service runs or can be
// started: a test that needs a session or system bus plays every service on
// it itself. The daemon is ended and reaped, and its folder removed, when the
// object goes. The process's own bus addresses are left alone: a test that
// wants this bus as its session or system bus says so itself.
class PrivateBus
{
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // A machine without dbus-daemon skips what needs a bus rather than fail.
    static bool isInstalled();

    // Returns once the daemon takes connections; false, with failure()
    // saying why, when it does not within a few seconds.
    bool start();
    QString address() const { return m_address; }
    QString failure() const { return m_failure; }

private:
    bool fail(const QString &why);

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_failure;
};
