#pragma once

#include "PortalScreenCast.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

// Starts a portal session on a thread of its own, as the engine's video
// worker does, so the test's thread is free to click; the thread is stopped
// and awaited when the object goes.
class PortalStart
{
public:
    using How = std::function<PortalScreenCast::Result(PortalScreenCast &, const StopCheck &)>;

    explicit PortalStart(How how)
    {
        m_thread.reset(QThread::create([this, how] { m_result = how(cast, [this] { return stop.load(); }); }));
        m_thread->start();
    }
    ~PortalStart()
    {
        stop = true;
        m_thread->wait();
    }
    PortalStart(const PortalStart &) = delete;
    PortalStart &operator=(const PortalStart &) = delete;

    bool finish(int timeoutMs) { return m_thread->wait(timeoutMs); }
    PortalScreenCast::Result result() const { return m_result; }

    PortalScreenCast cast;
    std::atomic<bool> stop{false};

private:
    std::unique_ptr<QThread> m_thread;
    PortalScreenCast::Result m_result = PortalScreenCast::Result::Failed;
};

// The unique name that owns a bus name now, empty when none does.
inline QString busNameOwner(const QString &name)
{
    return QDBusConnection::sessionBus().interface()->serviceOwner(name).value();
}
