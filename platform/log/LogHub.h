#pragma once

#include "Destination.h"
#include "QsLogLevel.h"

#include <QMutex>
#include <QThreadPool>
#include <QVector>

#include <atomic>

namespace QsLogging {

// The process-wide logger: a level, an ordered list of destinations and one
// writer thread that writes finished lines in the order they were queued.
class LogHub
{
public:
    static LogHub &instance();

    void setLoggingLevel(LogLevel level) { m_level.store(level, std::memory_order_relaxed); }
    LogLevel loggingLevel() const { return LogLevel(m_level.load(std::memory_order_relaxed)); }

    void addDestination(const DestinationPtr &destination);
    void removeAllDestinations();

    // Formats nothing: the line is finished. Queues it for the writer thread.
    void enqueue(const QString &line, LogLevel level);

    // Waits at most msecs for queued lines to reach the destinations.
    bool flush(int msecs);

private:
    friend class LogWriterRunnable;
    LogHub();
    void write(const QString &line, LogLevel level);

    QThreadPool m_pool;
    QMutex m_mutex;
    std::atomic<int> m_level{InfoLevel};
    QVector<DestinationPtr> m_destinations;
};

} // namespace QsLogging
