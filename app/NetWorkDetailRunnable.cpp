/*
 * Runs once on a pool thread to write the network configuration to the log: the ip tool's address
 * listing, then the wireless link line. The tool is found by absolute path, run with a time-out,
 * and its output is logged in fixed-size pieces.
 */
#include "NetWorkDetailRunnable.h"

#include "PlatformWindow.h"
#include "QsLog.h"

#include <QFileInfo>
#include <QProcess>

namespace {

// The command's output, one Info line per piece of at most 2048 bytes.
void logCommandOutput()
{
    const QString program = NetWorkDetailRunnable::program();
    if (program.isEmpty()) {
        QLOG_WARN() << "NetWorkDetail: no ip tool found";
        return;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, NetWorkDetailRunnable::arguments(), QIODevice::ReadOnly);
    // On time-out the process is killed and reaped for up to a second. Whatever output was already
    // buffered is still logged below.
    if (!process.waitForFinished(NetWorkDetailRunnable::TimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        QLOG_WARN() << "NetWorkDetail: ip tool did not finish in time";
    }
    for (;;) {
        const QByteArray piece = process.read(NetWorkDetailRunnable::PieceBytes);
        if (piece.isEmpty())
            break;
        // Each piece is cut at its first zero byte before decoding.
        QLOG_INFO() << QString::fromLocal8Bit(piece.constData(), int(qstrnlen(piece.constData(), uint(piece.size()))));
    }
}

} // namespace

NetWorkDetailRunnable::NetWorkDetailRunnable()
{
    // The pool deletes the job after run returns.
    setAutoDelete(true);
}

void NetWorkDetailRunnable::run()
{
    logIpconfig();
}

QString NetWorkDetailRunnable::program()
{
    for (const char *candidate : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
        const QString path = QString::fromLatin1(candidate);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return QString();
}

QStringList NetWorkDetailRunnable::arguments()
{
    return {QStringLiteral("-details"), QStringLiteral("address"), QStringLiteral("show")};
}

void logIpconfig()
{
    QLOG_INFO() << "NetWorkDetail:";
    logCommandOutput();
    // Logs its own line.
    PlatformWindow::getWlanInfo();
}
