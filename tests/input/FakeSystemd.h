#pragma once

#include "PrivateBus.h"

#include <QMap>
#include <QString>
#include <QThread>

#include <memory>

class QObject;

// systemd's manager as SystemdServiceControl asks it, on a private message
// bus that this process then takes as its system bus: it knows the units it
// is given, each in the state given, and no others. Make it before anything
// in the process opens the system bus.
class FakeSystemd
{
public:
    // units: unit name ("x.service") -> ActiveState.
    explicit FakeSystemd(const QMap<QString, QString> &units);
    ~FakeSystemd();
    FakeSystemd(const FakeSystemd &) = delete;
    FakeSystemd &operator=(const FakeSystemd &) = delete;

    bool isValid() const { return m_valid; }
    // Why it is not valid.
    QString failure() const { return m_failure; }

private:
    // Declared first: the bus outlives the manager's thread that talks on it.
    PrivateBus m_bus;
    // The manager and its units answer on a thread of their own, because
    // the caller blocks on its calls.
    QThread m_thread;
    std::unique_ptr<QObject> m_manager;
    bool m_valid = false;
    QString m_failure;
};
