#pragma once

#include "PrivateBus.h"

#include <QString>
#include <QThread>

class FakeScreenSaver;

// A private session bus for this process, with a fake screen saver on it
// that serves from a thread of its own; DBUS_SESSION_BUS_ADDRESS names it,
// so it must start before the process's first session bus use.
class FakeSessionBus
{
public:
    FakeSessionBus() = default;
    ~FakeSessionBus();
    FakeSessionBus(const FakeSessionBus &) = delete;
    FakeSessionBus &operator=(const FakeSessionBus &) = delete;

    // Empty when it started, else why not.
    QString start();
    // Publishes the screen saver under path.
    bool publish(const QString &path);
    void unpublish(const QString &path);
    FakeScreenSaver *saver() { return m_saver; }

private:
    // Declared first: the bus outlives the service thread that talks on it.
    PrivateBus m_bus;
    QThread m_serviceThread;
    FakeScreenSaver *m_saver = nullptr;
};
