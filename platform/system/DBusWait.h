#pragma once

#include "StopCheck.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <functional>

// Waits for D-Bus answers on the calling thread by running its events in
// steps of at most StepMs, so a stop request or the overall time-out ends
// the wait however long the other side takes. Replies and signals that
// arrive end a step early.
class DBusWait
{
public:
    static constexpr int StepMs = 100;
    enum class Result { Done, TimedOut, Stopped };

    // Until done() says true; stop may be empty.
    static Result until(const std::function<bool()> &done, const StopCheck &stop, int timeoutMs);
    // Sends call and waits for its reply, an error reply included.
    static Result call(const QDBusConnection &bus, const QDBusMessage &call, const StopCheck &stop, int timeoutMs,
                       QDBusMessage *reply);
};
