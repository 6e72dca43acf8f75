#include "SizeRotationStrategy.h"

#include "LogError.h"

#include <QFile>

namespace QsLogging {

SizeRotationStrategy::SizeRotationStrategy(qint64 maximumSize, int backupCount)
    : m_maximumSize(maximumSize)
    , m_backupCount(qBound(0, backupCount, MaxBackupCount))
{
}

void SizeRotationStrategy::setInitialInfo(const QString &fileName, qint64 currentSize)
{
    m_fileName = fileName;
    m_currentSize = currentSize;
}

void SizeRotationStrategy::includeMessageInCalculation(const QString &line)
{
    m_currentSize += line.toUtf8().size();
}

bool SizeRotationStrategy::shouldRotate() const
{
    return m_currentSize > m_maximumSize;
}

void SizeRotationStrategy::rotate()
{
    const auto backup = [this](int n) { return m_fileName + QStringLiteral(".%1").arg(n); };

    // The highest backup that can be shifted up without passing the kept count.
    int lastExisting = 0;
    for (int i = 1; i <= m_backupCount; ++i) {
        if (!QFile::exists(backup(i)))
            break;
        lastExisting = qMin(i, m_backupCount - 1);
    }

    for (int i = lastExisting; i > 0; --i) {
        const QString oldName = backup(i);
        const QString newName = backup(i + 1);
        QFile::remove(newName);
        if (!QFile::rename(oldName, newName))
            writeLogError(QStringLiteral("QsLog: could not rename backup ") + oldName + QStringLiteral(" to ") + newName);
    }

    const QString first = backup(1);
    if (QFile::exists(first))
        QFile::remove(first);
    if (!QFile::rename(m_fileName, first))
        writeLogError(QStringLiteral("QsLog: could not rename log ") + m_fileName + QStringLiteral(" to ") + first);
}

} // namespace QsLogging
