#pragma once

#include "QsLogLevel.h"

#include <QDateTime>
#include <QDebug>
#include <QString>

namespace QsLogging {

// One log statement: collects its items through Qt's debug stream (each item
// followed by a blank), stamps the time when it is made and queues the line
// when it goes out of scope.
class LogStatement
{
public:
    explicit LogStatement(LogLevel level);
    ~LogStatement();
    LogStatement(const LogStatement &) = delete;
    LogStatement &operator=(const LogStatement &) = delete;

    QDebug &stream() { return m_stream; }

    // The line as it is written: level name, time stamp, items.
    static QString formatLine(LogLevel level, const QDateTime &time, const QString &items);

private:
    LogLevel m_level;
    QDateTime m_time;
    QString m_buffer;
    QDebug m_stream;
};

} // namespace QsLogging
