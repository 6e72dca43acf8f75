#pragma once

#include <QString>
#include <QtGlobal>

namespace QsLogging {

// Tracks the size of the log file and shifts numbered backups (".1" newest)
// when a line pushes it over the limit.
class SizeRotationStrategy
{
public:
    static constexpr int MaxBackupCount = 10;

    SizeRotationStrategy(qint64 maximumSize, int backupCount);

    void setInitialInfo(const QString &fileName, qint64 currentSize);
    void includeMessageInCalculation(const QString &line);
    bool shouldRotate() const;
    void rotate();

    qint64 currentSize() const { return m_currentSize; }
    QString fileName() const { return m_fileName; }

private:
    QString m_fileName;
    qint64 m_currentSize = 0;
    qint64 m_maximumSize;
    int m_backupCount;
};

} // namespace QsLogging
