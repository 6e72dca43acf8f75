#include "desktop_heartbeat.h"

#include "Clock.h"
#include "HeartbeatReply.h"
#include "KSWindowsSDK.h"
#include "MachineIdentity.h"
#include "QsLog.h"
#include "ReplyReader.h"
#include "StepWait.h"
#include "StoppableConnect.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>

namespace {
constexpr int SleepMs = 100;
constexpr qint64 MaxReadBuffer = 64 * 1024;
} // namespace

desktop_heartbeat::desktop_heartbeat(KSWindowParam *param)
    : param(param)
{
}

desktop_heartbeat::~desktop_heartbeat()
{
    delete address;
}

QByteArray desktop_heartbeat::buildRequest(const QString &address, quint16 cseq, const QString &name, int status)
{
    // The name is the user's text: it must not be able to end a header line
    // or be taken for a placeholder.
    QString safeName = name;
    safeName.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QChar(0));
    return QStringLiteral("OPTIONS rtsp://%1 RTSP/1.0\r\nCSeq: %2\r\nName: %3\r\nStatus: %4\r\nSystem: 0\r\n"
                          "Content-Length: %5\r\n\r\n")
        .arg(address, QString::number(cseq), safeName, QString::number(status), QStringLiteral("0"))
        .toUtf8();
}

void desktop_heartbeat::run()
{
    address = new QString(QString::fromUtf8(param->ip));
    quint32 lastBeat = 0;
    bool beaten = false;
    while (isWorking()) {
        QTcpSocket socket;
        // Whatever the receiver floods us with waits in the system, not here.
        socket.setReadBufferSize(MaxReadBuffer);
        socket.connectToHost(*address, HeartbeatPort, QIODevice::ReadWrite);
        replies = HeartbeatReplies();
        int failures = 0;
        if (StoppableConnect::wait(socket, ConnectTimeoutMs, [this] { return !isWorking(); })) {
            while (isWorking()) {
                if (beaten && quint32(tickCountMs() - lastBeat) < quint32(IntervalMs)) {
                    QThread::msleep(SleepMs);
                    continue;
                }
                lastBeat = tickCountMs();
                beaten = true;
                if (sendHeartbeat(socket) >= 0) {
                    failures = 0;
                } else if (++failures >= MaxFailures) {
                    QLOG_DEBUG() << "heartbeat timeout...";
                    break;
                }
            }
        } else {
            pauseAfterFailedConnect();
        }
    }
    delete address;
    address = nullptr;
}

void desktop_heartbeat::pauseAfterFailedConnect()
{
    // A refused port answers at once; without a pause the loop would spin.
    StepWait::until({}, [this] { return !isWorking(); }, RefusedPauseMs, SleepMs);
}

void desktop_heartbeat::act(int command)
{
    const int event = heartbeatEventForCommand(command);
    if (event < 0)
        return;
    logHeartbeatCommand(command);
    if (param->callback)
        param->callback(param, event, nullptr);
}

int desktop_heartbeat::sendHeartbeat(QTcpSocket &socket)
{
    // Replies that came after their wait still carry their commands. Of all
    // the replies one exchange reads, those and the ones that come now, only
    // the last command counts: however many a receiver sends, the caller
    // gets at most one event per heartbeat.
    const StopCheck stopped = [this] { return !isWorking(); };
    replies.beginExchange();
    int command = replies.take(socket, 0, 0, stopped);
    const qint64 written = socket.write(buildRequest(*address, cseq++, machineName(), param->status.load()));
    if (written < 0) {
        QLOG_INFO() << "HeartBeat failed " << socket.errorString();
        act(command);
        return int(written);
    }
    socket.flush();
    // One budget for the whole exchange: a reply that trickles in must not
    // hold the worker (and a stop) past it.
    QElapsedTimer waited;
    waited.start();
    const bool answered = ReplyReader::waitForData(socket, ReplyWaitMs, stopped);
    if (answered)
        command = replies.take(socket, int(qMax<qint64>(0, ReplyWaitMs - waited.elapsed())), command, stopped);
    act(command);
    return answered ? 0 : -1;
}
