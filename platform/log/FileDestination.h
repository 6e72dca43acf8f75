#pragma once

#include "Destination.h"
#include "SizeRotationStrategy.h"

#include <QFile>
#include <QTextStream>

namespace QsLogging {

// The log file: UTF-8 without a byte-order mark, CR LF line ends, flushed
// after every line, rotated by size.
class FileDestination : public Destination
{
public:
    FileDestination(const QString &filePath, qint64 maximumSize, int backupCount);

    void write(const QString &line, LogLevel level) override;
    bool isValid() override { return m_file.isOpen(); }

    qint64 runningSize() const { return m_rotation.currentSize(); }

private:
    bool open();

    QFile m_file;
    QTextStream m_stream;
    SizeRotationStrategy m_rotation;
};

} // namespace QsLogging
