/*
 * Runs one casting session with the receiver over RTSP on a worker thread, reconnecting until a
 * stop is requested. doWork connects; startMirror sends the SETUP requests and starts the video,
 * audio, pointer, control and status workers; keepAliveLoop sends a heartbeat each second while
 * the video stays healthy; endConnection tears the connection down and decides whether to stop.
 * The socket, the worker pointers, CSeq and the retry counters are members shared by these methods
 * and rebuilt for each connection. Events reach param's callback through raise.
 */
#include "desktop_rtsp.h"

#include "CastInputTarget.h"
#include "Clock.h"
#include "DesktopPointer.h"
#include "EngineSettings.h"
#include "InputBackend.h"
#include "KSWindowsSDK.h"
#include "MachineIdentity.h"
#include "PowerInhibit.h"
#include "QsLog.h"
#include "ReplyReader.h"
#include "ScreenTopology.h"
#include "SessionPlist.h"
#include "SessionReplyWait.h"
#include "Settings.h"
#include "StepWait.h"
#include "StoppableConnect.h"
#include "desktop_audio.h"
#include "desktop_control.h"
#include "desktop_mouse.h"
#include "desktop_namager.h"
#include "desktop_status_monitor.h"

#include <QDebug>
#include <QMetaEnum>
#include <QTcpSocket>
#include <QThread>

namespace {
constexpr int LoopSleepMs = 100;
constexpr int FailedConnectPauseMs = 40;
// Four heartbeats in a row without an answer end the connection.
constexpr int MaxKeepAliveFailures = 4;
constexpr int StartTimeoutMs = 5000;
constexpr qint64 MaxReadBuffer = 64 * 1024;
// Sent in the User-Agent header of every request.
const char *const UserAgent = "Kestro (Kestro 1.0)";

MachineInfo currentMachineInfo()
{
    return MachineInfo{machineName(), machineIP(), machineMacAddress(), readClientVersion(), true};
}

// Gives the enum key with its scope, for example "QAbstractSocket::UnconnectedState".
QString socketStateName(QAbstractSocket::SocketState state)
{
    return QStringLiteral("QAbstractSocket::")
        + QLatin1String(QMetaEnum::fromType<QAbstractSocket::SocketState>().valueToKey(state));
}
} // namespace

desktop_rtsp::desktop_rtsp(KSWindowParam *param)
    : param(param)
    , flags(*this)
{
}

desktop_rtsp::~desktop_rtsp()
{
    QLOG_DEBUG() << "desktop_rtsp::~desktop_rtsp";
}

void desktop_rtsp::startRTSP()
{
    QLOG_DEBUG() << "startRTSP start";
    // On a time-out this only logs; the session may still start later.
    if (!flags.start(StartTimeoutMs))
        QLOG_ERROR() << "startRTSP: session thread did not start within" << StartTimeoutMs << "ms";
    QLOG_DEBUG() << "startRTSP over";
}

void desktop_rtsp::stopRTSP()
{
    QLOG_DEBUG() << "stopRTSP begin";
    flags.stop();
    QLOG_DEBUG() << "stopRTSP over";
}

void desktop_rtsp::raise(int event, int *data)
{
    // Without a callback, events are dropped. This runs on the session thread and also on the
    // audio thread.
    if (param->callback)
        param->callback(param, event, data);
}

void desktop_rtsp::doWork()
{
    QLOG_DEBUG() << "desktop_rtsp doWork start";
    flags.begin();
    aspectRatio = getAspectRatio();
    // Keeps the machine awake for the whole session, across reconnects, until released below.
    PowerInhibit awake;
    awake.inhibit(QStringLiteral("Casting the screen"));
    // These are reset per session, not per connection, so the retry count carries across failed
    // connects.
    attempt = 0;
    retried = false;
    connectedReported = false;
    address = QString::fromUtf8(param->ip);
    param->status.store(1);

    for (;;) {
        QLOG_DEBUG() << "Start connect to " << address;
        socket = new QTcpSocket;
        // Whatever the receiver floods us with waits in the system, not here.
        socket->setReadBufferSize(MaxReadBuffer);
        socket->connectToHost(address, quint16(port), QIODevice::ReadWrite);
        // Fresh reply state for the new socket, so no reply of a previous connection is matched.
        replies = ReplyStream();
        replyBook = SessionReplyBook();
        // Waits up to ConnectTimeoutMs and returns early once a stop is requested.
        if (StoppableConnect::wait(*socket, ConnectTimeoutMs, [this] { return flags.stopRequested(); })) {
            startMirror();
            keepAliveFailures = 0;
            CSeq = 0;
            keepAliveLoop();
            endConnection();
        } else {
            // A short pause before the retry logic runs.
            QThread::msleep(FailedConnectPauseMs);
        }
        delete socket;
        socket = nullptr;
        // Also ends when endConnection has requested the stop.
        if (flags.stopRequested() || !reconnectWait())
            break;
    }

    awake.release();
    param->status.store(0);
    address.clear();
    QLOG_DEBUG() << "desktop_rtsp doWork exit";
    flags.end();
}

// The first retry after a start or a live connection comes at once; later ones wait until
// ReconnectSpacingMs have passed since the last, unless a stop cuts the wait short.
bool desktop_rtsp::reconnectWait()
{
    // The first retry after a start or a long connection comes at once; the
    // following ones at least ReconnectSpacingMs apart.
    if (retried)
        StepWait::until([this] { return quint32(tickCountMs() - lastRetry) >= quint32(ReconnectSpacingMs); },
                        stopCheck(), ReconnectSpacingMs, LoopSleepMs);
    if (flags.stopRequested())
        return false;
    lastRetry = tickCountMs();
    retried = true;
    QLOG_INFO() << "Rtsp do reconnecting..." << attempt;
    // With reconnectLimit 3 the events are RECONNECTING 0, 1 and 2, then EXHAUSTED 3 on every
    // later try; attempt stops growing, but the loop still reconnects. The callback gets a pointer
    // to attempt itself.
    if (attempt >= param->reconnectLimit) {
        raise(STREAM_RECONNECT_EXHAUSTED, &attempt);
    } else {
        raise(STREAM_RECONNECTING, &attempt);
        ++attempt;
    }
    return true;
}

void desktop_rtsp::keepAliveLoop()
{
    quint32 lastKeepAlive = 0;
    quint32 lastStatistics = 0;
    bool keepAliveSent = false;
    // A nonzero video status (send, connect or capture failure) ends the loop.
    while (!flags.stopRequested() && video->status() == 0) {
        // Re-read each pass, so a change to the mouse setting takes effect at once: the video
        // draws the cursor only when no pointer port was given and the mouse is enabled.
        video->setDrawCursor(mousePort > 0 ? false : getMouseEnable() == 1);
        // A connection that reaches this loop resets the retry count.
        attempt = 0;
        // Connected means casting: on a Wayland desktop the user may still
        // be answering the portal's dialog, and a screen that cannot be
        // seen ends the cast instead.
        if (!connectedReported && video->captureOpen()) {
            raise(STREAM_CONNECTED, nullptr);
            QLOG_DEBUG() << "Streaming is already connected...";
            connectedReported = true;
        }
        const int ratio = getAspectRatio();
        // A change of aspect ratio is told to the receiver at once.
        if (ratio != aspectRatio) {
            aspectRatio = ratio;
            sendRequestSetParameter();
        }
        // The first heartbeat goes out at once, then one every 1000 ms; between them the loop
        // sleeps LoopSleepMs.
        if (!keepAliveSent || quint32(tickCountMs() - lastKeepAlive) >= 1000u) {
            if (sendRequestOptions() < 0) {
                if (++keepAliveFailures >= MaxKeepAliveFailures)
                    break;
            } else {
                keepAliveFailures = 0;
            }
            lastKeepAlive = tickCountMs();
            keepAliveSent = true;
        } else {
            QThread::msleep(LoopSleepMs);
        }
        if (socket->state() != QAbstractSocket::ConnectedState) {
            // Counted as a heartbeat failure, so endConnection reconnects instead of sending a
            // teardown.
            keepAliveFailures = MaxKeepAliveFailures;
            QLOG_INFO() << "Rtsp socket exit with socket state: " << socketStateName(socket->state()).toLatin1().constData();
            break;
        }
        // The video's statistics text is emitted about once a second.
        if (quint32(tickCountMs() - lastStatistics) > 1000u) {
            lastStatistics = tickCountMs();
            emit notifyFPS(video->statisticsText());
        }
    }
}

void desktop_rtsp::endConnection()
{
    // A capture failure sends a teardown and stops the session instead of reconnecting.
    if (video->status() == desktop_namager::StatusCaptureFailed) {
        // Nothing can be cast: a reconnect would fail the same way. The
        // event comes first, so the user hears of it whatever the teardown's
        // reply wait takes.
        int failure = video->captureFailure();
        raise(STREAM_CAPTURE_FAILED, &failure);
        QLOG_INFO() << "Rtsp send Teardown server ui...";
        sendRequestTeardown();
        flags.requestStop();
        stopMirror();
        return;
    }
    // Statuses are 0 or positive, so this means a clean end: a teardown and STREAM_STOPPED.
    // Otherwise only a log line, and doWork reconnects.
    if (keepAliveFailures < MaxKeepAliveFailures && video->status() <= 0) {
        QLOG_INFO() << "Rtsp send Teardown server ui...";
        sendRequestTeardown();
        raise(STREAM_STOPPED, nullptr);
    } else {
        QLOG_ERROR() << "Rtsp exit and begin reconnecting ";
    }
    // If the status monitor reports keepMirroring as 0, the session stops instead of reconnecting.
    if (command && command->keepMirroring.load() == 0) {
        flags.requestStop();
        raise(STREAM_STOPPED_BY_RECEIVER, nullptr);
    }
    stopMirror();
}

// The window SETUP goes first, and the video starts before the audio SETUP, whose reply gives the
// data and mouse ports used below.
void desktop_rtsp::startMirror()
{
    sendRequestSetupWindow();

    video = new desktop_namager(address);
    video->setWindow(param->hwnd);
    // The connection's own: a stream still ending tells no later connection.
    const auto pointer = std::make_shared<DesktopPointer>();
    // The same pointer object is fed by the video's stream and read by the mouse worker.
    video->setDesktopPointer(pointer);
    std::shared_ptr<CastInputTarget> input;
    // An input target exists only with the portal input backend; the video and the control worker
    // share it.
    if (InputBackend::choose() == InputBackend::Kind::Portal) {
        input = std::make_shared<CastInputTarget>();
        video->setInputTarget(input);
    }
    video->start();

    sendRequestSetup();

    // A value beyond the UDP port range names no port.
    if (dataPort > 0 && dataPort <= 65535) {
        audio = new desktop_audio(address, dataPort);
        // Raised from the audio thread, as the heartbeat raises its events
        // from its own.
        connect(audio, &desktop_audio::soundServerMissing, this, [this] { raise(STREAM_NO_SOUND_SERVER, nullptr); },
                Qt::DirectConnection);
        audio->start();
    }

    bool drawCursor = true;
    // The cursor is drawn into the video unless a pointer worker sends the position apart; an
    // extended screen gets no pointer worker.
    if (mousePort > 0 && !isExtendedScreen()) {
        mouse = new desktop_mouse(address);
        mouse->setDesktopPointer(pointer);
        mouse->start();
        drawCursor = false;
    }
    video->setDrawCursor(drawCursor);

    // input may be null here.
    control = new desktop_control(address, input);
    control->setMouse(mouse);

    command = new desktop_status_monitor(address);
}

void desktop_rtsp::stopMirror()
{
    QLOG_DEBUG() << "desktop_rtsp stopMirror begin\n";
    // The video stops first.
    video->stop();
    delete video;
    video = nullptr;
    if (audio) {
        audio->stop();
        delete audio;
        audio = nullptr;
    }
    // The control worker lets go of the mouse worker before the mouse worker is stopped and
    // deleted.
    control->setMouse(nullptr);
    delete control;
    control = nullptr;
    if (mouse) {
        mouse->stop();
        delete mouse;
        mouse = nullptr;
    }
    delete command;
    command = nullptr;
    QLOG_DEBUG() << "desktop_rtsp stopMirror over\n";
}

// extraHeaders carries a %1 for Content-Length. With "Content-Length: %1\r\n" and 0, the head ends
// "Content-Length: 0\r\n\r\n".
QByteArray desktop_rtsp::nextRequestHead(const char *method, const QString &extraHeaders, int contentLength)
{
    // One-pass substitution: nothing in the address can be taken for a
    // later placeholder.
    const QString head = QStringLiteral("%1 rtsp://%2 RTSP/1.0\r\nCSeq: %3\r\nUser-Agent: %4\r\n%5\r\n")
                             .arg(QLatin1String(method), address, QString::number(CSeq), QLatin1String(UserAgent),
                                  extraHeaders.arg(contentLength));
    // CSeq is used and then incremented, so a caller that waits for the reply reads CSeq before
    // this call.
    ++CSeq;
    return head.toLatin1();
}

void desktop_rtsp::writeRequest(const QByteArray &head, const QByteArray &body)
{
    // Only writes and flushes; no reply is read here.
    socket->write(head);
    if (!body.isEmpty())
        socket->write(body);
    socket->flush();
}

void desktop_rtsp::writeSetupRequest(const QByteArray &head, const QByteArray &body)
{
    // A reply that came late for the previous request must not be read as
    // the reply to this one.
    replies.dropArrived(*socket, SessionReplyWait::BudgetBytes,
                        [this](const ReplyReader &reply) { replyBook.dropped(reply); });
    writeRequest(head, body);
}

StopCheck desktop_rtsp::stopCheck() const
{
    return [this] { return flags.stopRequested(); };
}

QByteArray desktop_rtsp::readReplyFor(const char *method, int cseq)
{
    // Waits up to ReplyTimeoutMs for the reply carrying this CSeq and returns its body.
    return SessionReplyWait(method, cseq).run(replies, replyBook, *socket, ReplyTimeoutMs, stopCheck());
}

void desktop_rtsp::sendRequestSetupWindow()
{
    const QByteArray body = buildMachinePlist(currentMachineInfo());
    // "%1" goes in as text, so nextRequestHead can fill Content-Length later; the single arg pass
    // does not substitute it again.
    const QString extra = QStringLiteral("AspectRatio: %1\r\nContent-Length: %2\r\n")
                              .arg(QString::number(getAspectRatio()), QStringLiteral("%1"));
    const int cseq = CSeq;
    writeSetupRequest(nextRequestHead("SETUP", extra, body.size()), body);
    readReplyFor("SETUP", cseq);
}

void desktop_rtsp::sendRequestSetup()
{
    const QByteArray body = buildAudioPlist();
    const int cseq = CSeq;
    writeSetupRequest(nextRequestHead("SETUP", QStringLiteral("Content-Length: %1\r\n"), body.size()), body);
    QByteArray replyBody = readReplyFor("SETUP", cseq);
    // An oversized body is parsed as an empty one.
    if (replyBody.size() > MaxAudioReplyBody) {
        QLOG_WARN() << "Audio setup reply body of" << replyBody.size() << "bytes refused";
        replyBody.clear();
    }
    const AudioSetupPorts ports = parseAudioSetupReply(replyBody);
    if (!ports.problem.isEmpty())
        QLOG_WARN() << "Audio setup reply refused:" << qUtf8Printable(ports.problem);
    // Negative ports become 0, and a data port of 0 starts no audio.
    dataPort = qMax(ports.dataPort, 0);
    controlPort = qMax(ports.controlPort, 0);
    // A reply without a mouse port leaves the previous value of mousePort.
    if (ports.mousePort >= 0) {
        mousePort = ports.mousePort;
        QLOG_INFO() << "Mouse port: " << mousePort;
    }
}

int desktop_rtsp::sendRequestOptions()
{
    // Leftover bytes are dropped first, so an earlier reply is not counted as the answer.
    ReplyReader::drainSocket(*socket);
    const qint64 written = socket->write(nextRequestHead("OPTIONS", QStringLiteral("Content-Length: %1\r\n"), 0));
    if (written < 0) {
        QLOG_INFO() << "RTSP Send Heart beat failed " << socket->errorString();
        return int(written);
    }
    socket->flush();
    qint64 received = 0;
    if (ReplyReader::waitForData(*socket, KeepAliveReplyMs, stopCheck()))
        received = socket->readAll().size();
    QLOG_INFO() << "(" << CSeq << ")" << "HeartBeat: " << keepAliveFailures;
    // Any bytes within KeepAliveReplyMs count as an answer; they are not parsed.
    return received > 0 ? 0 : -1;
}

void desktop_rtsp::sendRequestSetParameter()
{
    // A failure here does not count toward the heartbeat failures.
    ReplyReader::drainSocket(*socket);
    const QString extra = QStringLiteral("Content-Length: %1\r\nAspectRatio: %2\r\n")
                              .arg(QStringLiteral("%1"), QString::number(aspectRatio));
    const qint64 written = socket->write(nextRequestHead("SET_PARAMETER", extra, 0));
    if (written < 0) {
        QLOG_INFO() << "RTSP SetParameter failed " << socket->errorString();
        return;
    }
    socket->flush();
    if (ReplyReader::waitForData(*socket, KeepAliveReplyMs, stopCheck()))
        socket->readAll();
}

void desktop_rtsp::sendRequestTeardown()
{
    qDebug() << "desktop_rtsp sendRequestTeardown";
    const QByteArray body = buildMachinePlist(currentMachineInfo());
    ReplyReader::drainSocket(*socket);
    writeRequest(nextRequestHead("TEARDOWN", QStringLiteral("Content-Length: %1\r\n"), body.size()), body);
    // Waits up to 1000 ms for the request to leave; no reply is read.
    socket->waitForBytesWritten(1000);
}
