#pragma once

#include "StopCheck.h"
#include "WorkerFlags.h"

#include <QMutex>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

// The life of a worker object whose routine is its doWork() slot, run on a
// thread of the worker's own: create; start, which returns once the routine
// runs; stop, which asks it to end, wakes what it blocks on and returns once
// it has returned and its thread finished; delete, which stops first.
//
// The owner moves to that thread, so the objects its routine makes and the
// signals it sends there belong to it. Declare the life after every member
// the routine uses: it is destroyed first, and stops the routine before any
// of them goes.
class WorkerLife
{
public:
    explicit WorkerLife(QObject &owner, QThread::Priority priority = QThread::InheritPriority);
    ~WorkerLife();
    WorkerLife(const WorkerLife &) = delete;
    WorkerLife &operator=(const WorkerLife &) = delete;

    // Starts the thread and returns once the routine has called begin(), or
    // false after timeoutMs; a routine that comes up later finds any stop
    // that came meanwhile. doWork() is called through the owner's
    // meta-object, so a subclass's slot of that name is the one run. A
    // worker runs once: a further start does nothing and returns true.
    bool start(int timeoutMs);
    // Safe before start and again after a stop.
    void stop();
    // Before start: called by every stop, on the stopping thread, for what
    // the routine blocks on without asking the stop check.
    void addWaker(std::function<void()> waker);

    // For the routine: once it counts as running, and as its last step on
    // the worker's thread.
    void begin();
    void end();

    bool isRunning() const { return m_flags.isRunning(); }
    bool stopRequested() const { return m_flags.stopRequested(); }
    bool isWorking() const { return m_flags.isWorking(); }
    // Lets the routine end itself, as a stop request would.
    void requestStop() { m_flags.requestStop(); }
    StopCheck stopCheck() const;

private:
    QObject &m_owner;
    const QThread::Priority m_priority;
    // Keeps a start and a stop from other threads apart.
    QMutex m_lock;
    std::unique_ptr<QThread> m_thread;
    std::vector<std::function<void()>> m_wakers;
    WorkerFlags m_flags;
};
