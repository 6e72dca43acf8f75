#pragma once

#include "WorkerLife.h"

#include <QThread>

// Base of the engine's polling workers: run() loops while isWorking() is
// true on a private thread; the creator calls start(), stop(), then deletes.
class desktop_thread : public QThread
{
    Q_OBJECT
public:
    // startTimeoutMs: how long start() waits for the thread to come up.
    explicit desktop_thread(int startTimeoutMs = StartTimeoutMs);
    ~desktop_thread() override;

    // Returns once doWork() has begun (bounded: a thread that never comes up
    // is logged and given up on).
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
