#pragma once

#include "WorkerLife.h"

#include <QThread>

// Base of the polling workers: a subclass loops in run() while isWorking()
// is true; its creator calls start(), later stop(), then deletes it. The
// work runs on a private thread (WorkerLife), not on this QThread object.
class PollingWorker : public QThread
{
    Q_OBJECT
public:
    static constexpr int StartTimeoutMs = 5000;

    // startTimeoutMs: how long start() waits for the thread to come up.
    explicit PollingWorker(int startTimeoutMs = StartTimeoutMs);
    ~PollingWorker() override;

    // Returns once doWork() has begun, or false after the start time-out
    // when the thread never came up.
    bool start();
    // Returns after run() has returned and the private thread has finished;
    // a routine that begins only after start() gave up finds the request and
    // ends at once.
    void stop();

    bool isWorking() const { return flags.isWorking(); }
    int startTimeout() const { return startTimeoutMs; }

protected:
    void run() override = 0;

public slots:
    // Run on the private thread; lasts at least MinimumWorkMs however soon
    // run() returns.
    void doWork();

private:
    static constexpr int MinimumWorkMs = 100;
    const int startTimeoutMs;
    WorkerLife flags;
};
