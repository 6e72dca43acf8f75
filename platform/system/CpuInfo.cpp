#include "CpuInfo.h"

#include <QFile>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of the first "key : value" line of key in the first processor's
// block.
QByteArray cpuinfoValue(const QByteArray &text, const QByteArray &key)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.trimmed().isEmpty())
            break;
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

} // namespace

CpuInfo::CpuInfo(QString cpuinfoPath, QString cpufreqDir)
    : m_cpuinfoPath(std::move(cpuinfoPath))
    , m_cpufreqDir(std::move(cpufreqDir))
{
}

std::optional<CpuInfo::Processor> CpuInfo::read() const
{
    const QByteArray text = readAll(m_cpuinfoPath);
    const QByteArray name = cpuinfoValue(text, "model name");
    if (name.isEmpty())
        return std::nullopt;
    Processor p;
    p.name = QString::fromUtf8(name);
    // The nominal clock first (Windows gives that one), then the highest; the
    // current clock of /proc/cpuinfo moves with the load.
    for (const char *file : {"/base_frequency", "/cpuinfo_max_freq"}) {
        bool ok = false;
        const int khz = readAll(m_cpufreqDir + QLatin1String(file)).trimmed().toInt(&ok);
        if (ok && khz > 0) {
            p.mhz = khz / 1000;
            return p;
        }
    }
    bool ok = false;
    const double mhz = cpuinfoValue(text, "cpu MHz").toDouble(&ok);
    if (ok && mhz > 0)
        p.mhz = int(mhz);
    return p;
}
