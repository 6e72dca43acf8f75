#include "WorkerFlags.h"

#include "StepWait.h"

#include <QThread>

void WorkerFlags::prepareStart()
{
    m_ended.store(0);
    m_stopRequested.store(0);
}

void WorkerFlags::begin()
{
    m_running.store(1);
}

void WorkerFlags::end()
{
    m_ended.store(1);
    m_stopRequested.store(0);
    m_running.store(0);
}

bool WorkerFlags::waitUntilRunning(int timeoutMs) const
{
    return StepWait::until([this] { return isRunning() || m_ended.load() != 0; }, {}, timeoutMs, PollMs)
        == StepWait::Result::Done;
}

void WorkerFlags::requestStopAndWait()
{
    m_stopRequested.store(1);
    while (isRunning())
        QThread::msleep(PollMs);
    // Kept for a routine that is still to begin; one that has ended needs
    // it no more.
    if (m_ended.load() != 0)
        m_stopRequested.store(0);
}
