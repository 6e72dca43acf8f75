#pragma once

#include "PollingWorker.h"

// Base of the application's polling workers (see PollingWorker), tracing
// their start and stop.
class KThread : public PollingWorker
{
    Q_OBJECT
public:
    explicit KThread(int startTimeoutMs = StartTimeoutMs);
    ~KThread() override;

    // Returns once doWork() has begun, or after the start time-out with an
    // error logged when the thread never comes up.
    void start();
    void stop();

public slots:
    void doWork();
};
