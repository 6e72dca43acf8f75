#pragma once

#include <QProcess>
#include <QString>

// A session bus of our own (a dbus-daemon on a socket in a folder), on which
// no service runs or can be started; ended when the object goes.
class PrivateBus
{
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Its socket and configuration go into dir.
    bool start(const QString &dir);
    // The same in a folder of its own in the test's runtime folder.
    bool start();
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};
