#pragma once

#include "desktop_thread.h"

#include <QByteArray>
#include <QString>

class QTcpSocket;
class ReplyReader;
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
    // negative otherwise.
    int sendHeartbeat(QTcpSocket &socket);

    // The request with the given sequence number, name and status.
    static QByteArray buildRequest(const QString &address, quint16 cseq, const QString &name, int status);
    // The event a reply body asks for, or -1.
    static int eventForReply(const QByteArray &body);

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
    void takeLateReplies(QTcpSocket &socket);
    void handleReply(const ReplyReader &reply);

    KSWindowParam *param;
    QString *address = nullptr;
    quint16 cseq = 0;
};
