#include "DBusWait.h"

#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

DBusWait::Result DBusWait::until(const std::function<bool()> &done, const StopCheck &stop, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // First: it gives a thread that has none an event dispatcher, which the timer needs.
    QEventLoop loop;
    // Wakes the wait at least once a step when nothing else arrives.
    QTimer tick;
    tick.setInterval(StepMs);
    tick.start();
    for (;;) {
        if (done())
            return Result::Done;
        if (stop && stop())
            return Result::Stopped;
        if (clock.elapsed() >= timeoutMs)
            return Result::TimedOut;
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
}

DBusWait::Result DBusWait::call(const QDBusConnection &bus, const QDBusMessage &call, const StopCheck &stop,
                                int timeoutMs, QDBusMessage *reply)
{
    QDBusPendingCall pending = bus.asyncCall(call, timeoutMs);
    // The watcher's finished event is what wakes the wait when the reply comes.
    QDBusPendingCallWatcher watcher(pending);
    const Result result = until([&pending] { return pending.isFinished(); }, stop, timeoutMs);
    if (result == Result::Done)
        *reply = pending.reply();
    return result;
}
