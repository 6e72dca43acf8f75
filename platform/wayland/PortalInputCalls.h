#pragma once

#include "PortalScreenCast.h"

#include <QPointF>
#include <QString>
#include <QVariantList>

#include <memory>

class QDBusMessage;

// The input calls of the remote desktop portal (Notify*) for one started
// session, handed to a sending thread of their own and never waited for by
// the caller. The calls reach the desktop in the order they were queued:
// xdg-desktop-portal (1.16) runs each call on a thread of its own, so calls
// sent back to back without waiting reached the compositor out of order (a
// key's release before its press, a shift that stayed down), and the
// sending thread sends the next only once the portal has answered the one
// before. The portal's answers, errors included, are dropped. Calls go out
// on the session bus connection, the one PortalScreenCast opened the
// session on (the portal takes input only from the session's owner). Any
// thread may call.
//
// Where the desktop falls behind (a burst after a network stall, a paste)
// the queue is bounded, and what it gives up is chosen so that nothing is
// left held: moves are merged first (only the newest position of a run
// waits), a press is refused whole (press() says false, and its release
// then never comes), a release is always taken. The object is destroyed on
// the thread that made it; it first sends the releases of the presses that
// went out (within DrainMs) and drops the rest: a press still queued goes
// with its release.
class PortalInputCalls
{
public:
    // Calls waiting to go out, the releases owed to queued presses included:
    // about 10 s of a click burst at the rate GNOME 43 answers them.
    static constexpr int MaxQueued = 4096;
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

    // Queues RemoteDesktop.<method>(session, {}, arguments...), in order.
    // A move (coalesceKey not 0: one key for the pointer, one for each touch
    // contact) replaces a queued, not yet sent move of the same key at the
    // queue's end, and with the queue full waits for room as the newest
    // position of its key. Anything else (a wheel step) is dropped when the
    // queue is full.
    void send(const QString &method, const QVariantList &arguments, int coalesceKey = 0);
    // A press of a button or key, or a touch's down, whose release follows
    // later with the same key (one per button, key or contact): queued with
    // room kept for that release, or refused (false, nothing queued) when
    // the queue has no room for both.
    bool press(const QString &method, const QVariantList &arguments, quint64 key);
    // The release of a press that was taken: never dropped.
    void release(const QString &method, const QVariantList &arguments, quint64 key);

    // What is queued after this goes out ms after what was queued before
    // it has been answered.
    void pause(int ms);

    // For tests: presses and other calls refused because the queue was full.
    quint64 dropped() const;

private:
    class Sender;
    QDBusMessage call(const QString &method, const QVariantList &arguments) const;

    PortalScreenCast::InputTarget m_target;
    std::unique_ptr<Sender> m_sender;
};
