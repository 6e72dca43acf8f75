#pragma once

#include "WorkerFlags.h"

#include <QMutex>
#include <QThread>

// Base of the application's polling workers. A subclass loops in run() while
// isWorking() is true; its creator calls start(), later stop(), then deletes
// it. The work runs on a private thread, not on this QThread object.
class KThread : public QThread
{
    Q_OBJECT
public:
    KThread();
    ~KThread() override;

    // Returns once doWork() has begun, or after StartTimeoutMs with an error
    // logged when the thread never comes up.
    void start();
    // Returns after run() has returned and the private thread has finished.
    void stop();

    bool isWorking() const { return flags.isWorking(); }

    static constexpr int StartTimeoutMs = 5000;

protected:
    void run() override = 0;

public slots:
    void doWork();

private:
    QThread *workerThread = nullptr;
    QMutex mutex;
    WorkerFlags flags;
};
