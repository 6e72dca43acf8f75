#include "LogHub.h"

#include "LogWriterRunnable.h"

#include <QMutexLocker>

namespace QsLogging {

LogHub &LogHub::instance()
{
    // Never destroyed: threads still logging during static destruction must
    // not find it gone.
    static LogHub *hub = new LogHub;
    return *hub;
}

LogHub::LogHub()
{
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
    m_destinations.reserve(2);
}

void LogHub::addDestination(const DestinationPtr &destination)
{
    QMutexLocker lock(&m_mutex);
    m_destinations.append(destination);
}

void LogHub::removeAllDestinations()
{
    QMutexLocker lock(&m_mutex);
    m_destinations.clear();
}

void LogHub::enqueue(const QString &line, LogLevel level)
{
    m_pool.start(new LogWriterRunnable(line, level));
}

void LogHub::write(const QString &line, LogLevel level)
{
    QMutexLocker lock(&m_mutex);
    for (const DestinationPtr &destination : qAsConst(m_destinations))
        destination->write(line, level);
}

bool LogHub::flush(int msecs)
{
    return m_pool.waitForDone(msecs);
}

} // namespace QsLogging
