#pragma once

#include "Destination.h"

#include <QMutex>
#include <QStringList>

// Keeps every log line the engine writes, for tests that look for them.
class LogCapture : public QsLogging::Destination
{
public:
    // Attaches a new capture to the logger at level Trace.
    static QSharedPointer<LogCapture> install();

    void write(const QString &line, QsLogging::LogLevel level) override;
    bool isValid() override { return true; }

    // Lines written so far whose text contains needle.
    QStringList matching(const QString &needle);
    void clear();

private:
    QMutex m_lock;
    QStringList m_lines;
};
