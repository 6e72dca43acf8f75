#include "LogWriterRunnable.h"

#include "LogHub.h"

namespace QsLogging {

LogWriterRunnable::LogWriterRunnable(QString line, LogLevel level)
    : m_line(std::move(line))
    , m_level(level)
{
    setAutoDelete(true);
}

void LogWriterRunnable::run()
{
    LogHub::instance().write(m_line, m_level);
}

} // namespace QsLogging
