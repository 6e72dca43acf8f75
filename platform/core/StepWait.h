#pragma once

#include "StopCheck.h"

#include <functional>

// Waits by sleeping in steps of at most MaxStepMs, asking done() and then the
// stop check before each, so a stop or the time-out ends the wait within a
// step however long the condition takes. Where events must run meanwhile
// (D-Bus replies, socket signals), DBusWait and StoppableConnect wait instead.
class StepWait
{
public:
    static constexpr int MaxStepMs = 100;
    enum class Result { Done, TimedOut, Stopped };

    // done and stop may be empty: without done the wait lasts timeoutMs
    // unless stopped, and ends TimedOut.
    static Result until(const std::function<bool()> &done, const StopCheck &stop, int timeoutMs, int stepMs);
};
