#include "PingProbe.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Name resolution can outlast the reply wait; a ping is never waited for
// much beyond it.
constexpr int ProcessWaitMs = (PingProbe::ReplyWaitSeconds + 7) * 1000;

QString pingProgram()
{
    for (const char *path : {"/usr/bin/ping", "/bin/ping"}) {
        if (QFileInfo(QString::fromLatin1(path)).isExecutable())
            return QString::fromLatin1(path);
    }
    return QString();
}

} // namespace

std::optional<int> PingProbe::roundTrip(const QString &host)
{
    const QString program = pingProgram();
    // A host text is never read as one of ping's options.
    if (program.isEmpty() || host.isEmpty() || host.startsWith(QLatin1Char('-')))
        return std::nullopt;
    QProcess ping;
    ping.start(program, {QStringLiteral("-n"), QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"),
                         QString::number(ReplyWaitSeconds), QStringLiteral("--"), host},
               QIODevice::ReadOnly);
    if (!ping.waitForFinished(ProcessWaitMs)) {
        ping.kill();
        ping.waitForFinished(1000);
        return std::nullopt;
    }
    return parseRoundTrip(ping.readAllStandardOutput());
}

std::optional<int> PingProbe::parseRoundTrip(const QByteArray &output)
{
    static const QRegularExpression time(QStringLiteral("time[=<]([0-9]+(?:\\.[0-9]+)?) ?ms"));
    const QRegularExpressionMatch match = time.match(QString::fromLatin1(output));
    if (!match.hasMatch())
        return std::nullopt;
    return std::max(1, int(match.captured(1).toDouble()));
}
