#include "WorkerLife.h"

WorkerLife::WorkerLife(QObject &owner, QThread::Priority priority)
    : m_owner(owner)
    , m_priority(priority)
{
}

WorkerLife::~WorkerLife()
{
    stop();
}

bool WorkerLife::start(int timeoutMs)
{
    QMutexLocker lock(&m_lock);
    if (m_thread)
        return true;
    m_flags.prepareStart();
    m_thread = std::make_unique<QThread>();
    m_owner.moveToThread(m_thread.get());
    // started() comes on the new thread, where the owner now lives.
    QObject::connect(m_thread.get(), SIGNAL(started()), &m_owner, SLOT(doWork()), Qt::DirectConnection);
    m_thread->start(m_priority);
    return m_flags.waitUntilRunning(timeoutMs);
}

void WorkerLife::stop()
{
    QMutexLocker lock(&m_lock);
    m_flags.requestStop();
    for (const auto &wake : m_wakers)
        wake();
    m_flags.requestStopAndWait();
    if (m_thread)
        m_thread->wait();
}

void WorkerLife::addWaker(std::function<void()> waker)
{
    m_wakers.push_back(std::move(waker));
}

void WorkerLife::begin()
{
    m_flags.begin();
}

void WorkerLife::end()
{
    m_flags.end();
    m_thread->quit();
}

StopCheck WorkerLife::stopCheck() const
{
    return [this] { return m_flags.stopRequested(); };
}
