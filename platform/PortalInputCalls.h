#pragma once

#include "PortalScreenCast.h"

#include <QPointF>
#include <QString>
#include <QVariantList>

#include <memory>

// The input calls of the remote desktop portal (Notify*) for one started
// session, handed to a sending thread of their own and never waited for by
// the caller. That thread sends one call at a time and the next only once
// the portal has answered the one before: xdg-desktop-portal (1.16) runs
// each call on a thread of its own, so calls sent back to back reached the
// compositor out of order (a key's release before its press, a shift that
// stayed down). The portal's answers, errors included, are dropped. Calls
// go out on the session bus connection, the one PortalScreenCast opened the
// session on (the portal takes input only from the session's owner). Any
// thread may call; a queue that falls behind keeps only the newest pointer
// or touch position of a run of moves and is bounded. The object is
// destroyed on the thread that made it; it first sends what is queued
// (within DrainMs).
class PortalInputCalls
{
public:
    static constexpr int MaxQueued = 512;
    static constexpr int ReplyTimeoutMs = 1000;
    // Short: a stop of the cast waits for it, and the releases that matter
    // there are a few calls the portal answers in milliseconds.
    static constexpr int DrainMs = 250;

    explicit PortalInputCalls(const PortalScreenCast::InputTarget &target);
    ~PortalInputCalls();
    PortalInputCalls(const PortalInputCalls &) = delete;
    PortalInputCalls &operator=(const PortalInputCalls &) = delete;

    const PortalScreenCast::InputTarget &target() const { return m_target; }
    bool has(PortalScreenCast::Device device) const { return m_target.has(device); }

    // A position in root (compositor layout) coordinates as one inside the
    // target's stream, clamped into the stream.
    QPointF streamPoint(const QPoint &root) const;

    // Queues RemoteDesktop.<method>(session, {}, arguments...). A move
    // (coalesceKey not 0) replaces a queued, not yet sent move of the same
    // key at the queue's end.
    void send(const QString &method, const QVariantList &arguments, int coalesceKey = 0);

    // For tests: calls dropped because the queue was full.
    quint64 dropped() const;

private:
    class Sender;
    PortalScreenCast::InputTarget m_target;
    std::unique_ptr<Sender> m_sender;
};
