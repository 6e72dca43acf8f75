#pragma once

#include <QString>

#include <optional>

// Physical memory of the machine: the total and what is available to new
// programs, in bytes.
class MemoryStatus
{
public:
    struct Amounts
    {
        quint64 totalBytes = 0;
        quint64 availableBytes = 0;
    };

    // meminfoPath: a file in the format of /proc/meminfo; another one for tests.
    explicit MemoryStatus(QString meminfoPath = QStringLiteral("/proc/meminfo"));

    // From the meminfo file, else from sysinfo(); nullopt when both fail.
    std::optional<Amounts> read() const;

private:
    QString m_meminfoPath;
};
