#pragma once

#include <QProcess>
#include <QString>

// A dbus-daemon of the test's own, listening in the test's runtime folder;
// stopped on destruction.
class PrivateBus
{
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // false when dbus-daemon is missing or did not come up.
    bool start();
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};
