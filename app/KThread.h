#pragma once

#include "WorkerLife.h"

#include <QThread>

// Base of the application's polling workers. A subclass loops in run() while
// isWorking() is true; its creator calls start(), later stop(), then deletes
// it. The work runs on a private thread, not on this QThread object.
class KThread : public QThread
{
    Q_OBJECT
public:
    // startTimeoutMs: how long start() waits for the thread to come up.
    explicit KThread(int startTimeoutMs = StartTimeoutMs);
    ~KThread() override;

    // Returns once doWork() has begun, or after StartTimeoutMs with an error
    // logged when the thread never comes up.
    void start();
    // Returns after run() has returned and the private thread has finished;
    // a routine that begins only after start() gave up finds the request and
    // ends at once.
    void stop();

    bool isWorking() const { return flags.isWorking(); }

    static constexpr int StartTimeoutMs = 5000;

protected:
    void run() override = 0;

public slots:
    void doWork();

private:
    const int startTimeoutMs;
    WorkerLife flags;
};
