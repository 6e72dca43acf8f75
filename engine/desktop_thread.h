#pragma once

#include "PollingWorker.h"

// Base of the engine's polling workers (see PollingWorker).
class desktop_thread : public PollingWorker
{
    Q_OBJECT
public:
    explicit desktop_thread(int startTimeoutMs = StartTimeoutMs);
    ~desktop_thread() override;

    // Returns once doWork() has begun (bounded: a thread that never comes up
    // is logged and given up on).
    void start();
};
