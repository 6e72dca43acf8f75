/*
 * Reads total and available physical memory, first by parsing a file in meminfo format, then from
 * sysinfo() when the file cannot be opened or lacks either amount. The meminfo path prefers
 * MemAvailable and falls back to MemFree.
 */
#include "MemoryStatus.h"

#include <QFile>

#include <sys/sysinfo.h>

namespace {

// "Name:   123 kB" lines; the value in bytes, nullopt when absent.
std::optional<quint64> field(const QList<QByteArray> &lines, const QByteArray &name)
{
    for (const QByteArray &line : lines) {
        if (!line.startsWith(name + ':'))
            continue;
        // For "MemTotal:     16303452 kB" the rest after the colon simplifies to "16303452 kB",
        // which gives 16303452 * 1024 bytes; a value with no unit is taken as bytes.
        const QList<QByteArray> parts = line.mid(name.size() + 1).simplified().split(' ');
        bool ok = false;
        const quint64 value = parts.value(0).toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        return parts.value(1) == "kB" ? value * 1024 : value;
    }
    return std::nullopt;
}

} // namespace

MemoryStatus::MemoryStatus(QString meminfoPath)
    : m_meminfoPath(std::move(meminfoPath))
{
}

std::optional<MemoryStatus::Amounts> MemoryStatus::read() const
{
    QFile file(m_meminfoPath);
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = file.readAll().split('\n');
        const std::optional<quint64> total = field(lines, "MemTotal");
        // Kernels before 3.14 do not estimate the available memory.
        std::optional<quint64> available = field(lines, "MemAvailable");
        if (!available)
            available = field(lines, "MemFree");
        // Both amounts are needed; with one missing the sysinfo() path below is used instead.
        if (total && available)
            return Amounts {*total, *available};
    }
    struct sysinfo info = {};
    if (::sysinfo(&info) != 0)
        return std::nullopt;
    // A mem_unit of 0 is treated as 1 byte.
    const quint64 unit = info.mem_unit ? info.mem_unit : 1;
    return Amounts {quint64(info.totalram) * unit, quint64(info.freeram) * unit};
}
