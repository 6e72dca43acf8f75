/*
 * Collects log lines from the logging hub into a mutex-guarded list; install() raises verbosity to
 * Trace so the capture sees every line.
 */
#include "LogCapture.h"

#include "LogHub.h"

QSharedPointer<LogCapture> LogCapture::install()
{
    QSharedPointer<LogCapture> capture(new LogCapture);
    QsLogging::LogHub::instance().setLoggingLevel(QsLogging::TraceLevel);
    QsLogging::LogHub::instance().addDestination(capture);
    return capture;
}

void LogCapture::write(const QString &line, QsLogging::LogLevel)
{
    QMutexLocker lock(&m_lock);
    m_lines.append(line);
}

QStringList LogCapture::matching(const QString &needle)
{
    // Flushing first lets lines still held by the hub reach write() before the search.
    QsLogging::LogHub::instance().flush(5000);
    QMutexLocker lock(&m_lock);
    QStringList out;
    for (const QString &line : qAsConst(m_lines)) {
        if (line.contains(needle))
            out.append(line);
    }
    return out;
}

void LogCapture::clear()
{
    QsLogging::LogHub::instance().flush(5000);
    QMutexLocker lock(&m_lock);
    m_lines.clear();
}
