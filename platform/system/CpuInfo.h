#pragma once

#include <QString>

#include <optional>

// The first processor's name and nominal clock, as the registry's
// CentralProcessor\0 key tells them on Windows.
class CpuInfo
{
public:
    struct Processor
    {
        QString name;
        // Megahertz; nullopt when nothing tells it.
        std::optional<int> mhz;
    };

    // cpuinfoPath: a file in the format of /proc/cpuinfo; cpufreqDir: the
    // first processor's cpufreq folder. Other ones for tests.
    explicit CpuInfo(QString cpuinfoPath = QStringLiteral("/proc/cpuinfo"),
                     QString cpufreqDir = QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq"));

    // nullopt when the processor has no model name.
    std::optional<Processor> read() const;

private:
    QString m_cpuinfoPath;
    QString m_cpufreqDir;
};
