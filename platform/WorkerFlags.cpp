/*
 * Two atomic flags coordinate a worker thread with its owner: the worker calls begin and end, and
 * the owner polls them every PollMs.
 */
#include "WorkerFlags.h"

#include <QElapsedTimer>
#include <QThread>

void WorkerFlags::begin()
{
    m_stopRequested.store(0);
    m_running.store(1);
}

void WorkerFlags::end()
{
    // The stop request is cleared before running drops, so a waiter that sees the worker stopped
    // never finds a stale request.
    m_stopRequested.store(0);
    m_running.store(0);
}

bool WorkerFlags::waitUntilRunning(int timeoutMs) const
{
    QElapsedTimer waited;
    waited.start();
    while (!isRunning()) {
        if (waited.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(PollMs);
    }
    return true;
}

void WorkerFlags::requestStopAndWait()
{
    if (isRunning()) {
        m_stopRequested.store(1);
        // Returns only once the worker has called end().
        while (isRunning())
            QThread::msleep(PollMs);
    }
    m_stopRequested.store(0);
}
