#pragma once

#include "HeartbeatReplies.h"
#include "desktop_thread.h"

#include <QByteArray>
#include <QString>

class QTcpSocket;
struct KSWindowParam;

// Tells the receiver twice a second that this PC is there and whether it is
// casting (TCP 51060), and passes the receiver's start, stop and pause
// commands to the caller as events.
class desktop_heartbeat : public desktop_thread
{
public:
    explicit desktop_heartbeat(KSWindowParam *param);
    ~desktop_heartbeat() override;

    // One exchange within ReplyWaitMs in all: 0 when a reply byte came,
    // negative otherwise. Of the commands in all the replies it reads, only
    // the last is acted on.
    int sendHeartbeat(QTcpSocket &socket);

    // The request with the given sequence number, name and status.
    static QByteArray buildRequest(const QString &address, quint16 cseq, const QString &name, int status);

    static constexpr quint16 HeartbeatPort = 51060;
    static constexpr int ConnectTimeoutMs = 3000;
    static constexpr int IntervalMs = 500;
    static constexpr int ReplyWaitMs = 1000;
    static constexpr int MaxFailures = 6;
    static constexpr int RefusedPauseMs = 500;

protected:
    void run() override;

private:
    void pauseAfterFailedConnect();
    void act(int command);

    KSWindowParam *param;
    HeartbeatReplies replies;
    QString *address = nullptr;
    quint16 cseq = 0;
};
