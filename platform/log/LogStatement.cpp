#include "LogStatement.h"

#include "LogHub.h"

namespace QsLogging {

LogStatement::LogStatement(LogLevel level)
    : m_level(level)
    , m_time(QDateTime::currentDateTime())
    , m_stream(&m_buffer)
{
}

LogStatement::~LogStatement()
{
    LogHub::instance().enqueue(formatLine(m_level, m_time, m_buffer), m_level);
}

QString LogStatement::formatLine(LogLevel level, const QDateTime &time, const QString &items)
{
    return levelName(level) + QLatin1Char(' ') + time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
        + QLatin1Char(' ') + items;
}

} // namespace QsLogging
