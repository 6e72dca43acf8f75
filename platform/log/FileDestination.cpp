#include "FileDestination.h"

#include "LogError.h"

namespace QsLogging {

FileDestination::FileDestination(const QString &filePath, qint64 maximumSize, int backupCount)
    : m_rotation(maximumSize, backupCount)
{
    m_file.setFileName(filePath);
    if (!open())
        writeLogError(QStringLiteral("QsLog: could not open log file ") + filePath);
    m_rotation.setInitialInfo(filePath, m_file.size());
}

bool FileDestination::open()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    m_stream.setDevice(&m_file);
    m_stream.setCodec("UTF-8");
    m_stream.setGenerateByteOrderMark(false);
    return true;
}

void FileDestination::write(const QString &line, LogLevel)
{
    m_rotation.includeMessageInCalculation(line);
    if (m_rotation.shouldRotate()) {
        m_stream.setDevice(nullptr);
        m_file.close();
        m_rotation.rotate();
        if (!open())
            writeLogError(QStringLiteral("QsLog: could not reopen log file ") + m_file.fileName());
        m_rotation.setInitialInfo(m_file.fileName(), m_file.size());
    }
    if (!m_file.isOpen())
        return;
    m_stream << line << QLatin1String("\r\n");
    m_stream.flush();
}

} // namespace QsLogging
