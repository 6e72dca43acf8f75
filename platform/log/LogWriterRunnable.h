#pragma once

#include "QsLogLevel.h"

#include <QRunnable>
#include <QString>

namespace QsLogging {

// One finished line on its way to the writer thread.
class LogWriterRunnable : public QRunnable
{
public:
    LogWriterRunnable(QString line, LogLevel level);
    void run() override;

private:
    QString m_line;
    LogLevel m_level;
};

} // namespace QsLogging
