#pragma once

#include "ReplyStream.h"
#include "SessionReplyBook.h"
#include "StopCheck.h"
#include "WorkerLife.h"

#include <QObject>
#include <QString>

#include <atomic>

class QTcpSocket;
class desktop_audio;
class desktop_control;
class desktop_mouse;
class desktop_namager;
class desktop_status_monitor;
struct KSWindowParam;

// One cast: the RTSP-style session on TCP 51040 and the media and input
// workers of each connection, reconnecting until the caller stops it.
class desktop_rtsp : public QObject
{
    Q_OBJECT
public:
    explicit desktop_rtsp(KSWindowParam *param);
    ~desktop_rtsp() override;

    // Returns once the session thread has begun.
    void startRTSP();
    // Returns after the session has ended its work and its thread finished.
    void stopRTSP();

    static constexpr int SessionPort = 51040;
    static constexpr int ConnectTimeoutMs = 6000;
    static constexpr int ReplyTimeoutMs = 2000;
    static constexpr int KeepAliveReplyMs = 1000;
    static constexpr int ReconnectSpacingMs = 4000;
    static constexpr int MaxAudioReplyBody = 4096;

signals:
    void notifyStatus(int status);
    // By value: a queued receiver gets its own copy, not a pointer into a
    // pass of the loop that is long gone.
    void notifyFPS(const QString &log);

public slots:
    void doWork();

private:
    void startMirror();
    void stopMirror();
    void keepAliveLoop();
    void endConnection();
    bool reconnectWait();
    void raise(int event, int *data);

    void sendRequestSetupWindow();
    void sendRequestSetup();
    int sendRequestOptions();
    void sendRequestSetParameter();
    void sendRequestTeardown();
    QByteArray nextRequestHead(const char *method, const QString &extraHeaders, int contentLength);
    void writeRequest(const QByteArray &head, const QByteArray &body);
    // Writes a request that a read reply follows: late replies that have
    // come by now are dropped first, without losing track of where replies
    // begin.
    void writeSetupRequest(const QByteArray &head, const QByteArray &body);
    // Reads the reply to the request numbered cseq, skipping late replies to
    // earlier ones; empty when none came within ReplyTimeoutMs or a stop.
    QByteArray readReplyFor(const char *method, int cseq);
    StopCheck stopCheck() const;

    QTcpSocket *socket = nullptr;
    // The replies on socket, and what they have shown of the receiver.
    ReplyStream replies;
    SessionReplyBook replyBook;
    desktop_namager *video = nullptr;
    desktop_audio *audio = nullptr;
    desktop_mouse *mouse = nullptr;
    desktop_control *control = nullptr;
    desktop_status_monitor *command = nullptr;
    QString address;
    int port = SessionPort;
    int dataPort = 0;
    int controlPort = 0;
    int mousePort = 0;
    int CSeq = 0;
    int keepAliveFailures = 0;
    int attempt = 0;
    quint32 lastRetry = 0;
    bool retried = false;
    bool connectedReported = false;
    int aspectRatio = 0;
    KSWindowParam *param;
    // The thread and its run and stop flags; last, so that it ends the
    // routine before any member the routine uses goes.
    WorkerLife flags;
};
