#pragma once

#include "EventRecorder.h"
#include "KSWindowsSDK.h"

#include <QString>

// One engine object on a record aimed at a receiver address, recording the
// engine's events; whatever it started is stopped when it goes.
struct EngineCaster {
    explicit EngineCaster(const QString &address, int reconnectLimit = 4);
    ~EngineCaster();
    EngineCaster(const EngineCaster &) = delete;
    EngineCaster &operator=(const EngineCaster &) = delete;

    // Stops the cast; how long the stop took in milliseconds, also logged.
    qint64 timedStop();

    char ip[32] = {};
    KSWindowParam param;
    KSWindowsSDK engine;
    EventRecorder events;
};
