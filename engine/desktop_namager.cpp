#include "desktop_namager.h"

#include "CaptureBackend.h"
#include "CastInputTarget.h"
#include "Clock.h"
#include "DesktopPointer.h"
#include "FramePacer.h"
#include "KSWindowsSDK.h"
#include "Monitors.h"
#include "PieceWriter.h"
#include "StoppableConnect.h"
#include "ThreadDisplay.h"
#include "IScreenGrabber.h"
#include "QsLog.h"
#include "ScreenGrabberFactory.h"
#include "ScreenTopology.h"
#include "Settings.h"
#include "VideoEncoder.h"
#include "VideoPacket.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

#include <chrono>

namespace {
QSize primaryScreenSize()
{
    const Monitors monitors = ThreadDisplay().monitors();
    const Monitor *primary = monitors.primary();
    return primary ? primary->geometry.size() : QSize();
}

constexpr int IdleSleepMs = 50;
constexpr int SendBufferBytes = 2048;
constexpr int StartTimeoutMs = 5000;
// A reason from the portal or the X server stays short in the log.
constexpr int MaxReasonChars = 300;

static_assert(int(CaptureError::NoDisplay) == CAPTURE_NO_DISPLAY && int(CaptureError::BlackOnly) == CAPTURE_BLACK_ONLY
                  && int(CaptureError::NoPortal) == CAPTURE_NO_PORTAL && int(CaptureError::Refused) == CAPTURE_REFUSED
                  && int(CaptureError::PortalFailed) == CAPTURE_PORTAL_FAILED
                  && int(CaptureError::ShareEnded) == CAPTURE_SHARE_ENDED
                  && int(CaptureError::NoVirtualMonitor) == CAPTURE_NO_VIRTUAL_MONITOR,
              "a capture failure reaches the receiver as its CaptureFailure code");

CaptureTarget captureTargetOf(WindowHandle window)
{
    if (window == desktopWindow())
        return isExtendedScreenChosen() ? CaptureTarget::Extended : CaptureTarget::Screen;
    return window == PortalPickedWindow ? CaptureTarget::PickedWindow : CaptureTarget::Window;
}

qint64 steadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

desktop_namager::desktop_namager(const QString &ip)
    : m_address(ip)
    , m_settings(VideoSettings::load(QStringLiteral("Kestro.ini"), primaryScreenSize()))
    , m_frameTiming(qEnvironmentVariableIsSet("CASTWELL_FRAME_TIMING"))
    , m_flags(*this)
{
}

desktop_namager::~desktop_namager() = default;

void desktop_namager::setWindow(WindowHandle window)
{
    m_window.store(window ? window : desktopWindow());
}

void desktop_namager::setDrawCursor(bool draw)
{
    m_drawCursor.store(draw);
}

void desktop_namager::start()
{
    m_firstFrame.store(1);
    m_flags.start(StartTimeoutMs);
}

void desktop_namager::stop()
{
    m_flags.stop();
}

QString desktop_namager::statisticsText() const
{
    QMutexLocker lock(&m_statisticsLock);
    return m_statistics;
}

void desktop_namager::doWork()
{
    m_flags.begin();
    m_socket = new QTcpSocket;
    m_socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    connect(m_socket, SIGNAL(error(QAbstractSocket::SocketError)), this,
            SLOT(OnSocketError(QAbstractSocket::SocketError)));
    // The receiver sends nothing on this channel; whatever it sends anyway is
    // dropped as the write waits see it, so it never piles up here.
    connect(m_socket, &QIODevice::readyRead, m_socket, [socket = m_socket] { socket->skip(socket->bytesAvailable()); });
    m_socket->connectToHost(m_address, VideoPort, QIODevice::ReadWrite);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_lastStatistics = tickCountMs();

    if (!StoppableConnect::wait(*m_socket, ConnectTimeoutMs, [this] { return m_flags.stopRequested(); })) {
        m_status.store(StatusConnectFailed);
        QThread::msleep(40);
    } else {
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SendBufferBytes);
        if (openCapture()) {
            m_captureOpen.store(true);
            ScreenCaptureInit();
            createEncoder();
            streamLoop();
        }
    }

    m_grabber.reset();
    if (m_inputTarget)
        m_inputTarget->clear();
    releaseCapture();
    destroyEncoder();
    delete m_socket;
    m_socket = nullptr;
    m_flags.end();
}

void desktop_namager::streamLoop()
{
    FramePacer pacer(qint64(m_settings.frameIntervalMs()) * 1000);
    quint32 lastReinit = 0;
    bool reinitDone = false;

    while (m_flags.isWorking()) {
        const qint64 waitUs = pacer.waitUs(steadyMicros());
        if (waitUs > 0)
            QThread::usleep(quint64(waitUs));

        const QString gone = m_capture->goneReason();
        if (!gone.isEmpty()) {
            captureFailed(CAPTURE_PORTAL_FAILED, gone);
            break;
        }
        const QSize size = frameSize();
        if (size.width() <= 0 || size.height() <= 0
            || (!m_capture->isStream() && !isWindowShown(m_window.load()))) {
            QThread::msleep(IdleSleepMs);
            continue;
        }
        if (!m_encoder || size.width() != videoEncoderInputWidth(m_encoder)
            || size.height() != videoEncoderInputHeight(m_encoder))
            m_reinit = true;

        if (m_reinit) {
            while (reinitDone && quint32(tickCountMs() - lastReinit) < quint32(ReinitSpacingMs)) {
                if (!m_flags.isWorking())
                    return;
                QThread::msleep(IdleSleepMs);
            }
            // A new grabber for an extended screen that has gone would take
            // the primary one in its place.
            if (extendedScreenMissing()) {
                captureFailed(CAPTURE_NO_VIRTUAL_MONITOR, QStringLiteral("the extended screen has gone"));
                break;
            }
            QLOG_DEBUG() << "reinit encoder begin";
            m_grabber.reset();
            ScreenCaptureInit();
            destroyEncoder();
            createEncoder();
            m_firstFrame.store(1);
            m_reinit = false;
            lastReinit = tickCountMs();
            reinitDone = true;
            QLOG_DEBUG() << "reinit encoder over";
        }

        const qint64 captureStartUs = m_frameTiming ? steadyMicros() : 0;
        const quint32 captureStart = tickCountMs();
        m_grabber->setDrawCursor(m_drawCursor.load());
        const PictureView frame = m_grabber->pictureForEncoder(size);
        // Paced on when the picture came, not on when the wait for it began.
        pacer.grabbed(steadyMicros());
        const CaptureStatus status = m_grabber->captureStatus();
        // A stream's still screen: its last picture is sent again.
        const bool repeat = frame.isNull() && status == CaptureStatus::Timeout;
        if (frame.isNull() && !repeat) {
            // Nothing will come again: the last picture is not sent on.
            if (status == CaptureStatus::Ended) {
                captureFailed(CAPTURE_SHARE_ENDED, QStringLiteral("the desktop ended the share: ")
                                                       + m_grabber->captureEndReason());
                break;
            }
            if (status == CaptureStatus::Error) {
                captureFailed(CAPTURE_PORTAL_FAILED, m_grabber->captureEndReason());
                break;
            }
            if (m_grabber->bufferSize() == 0) {
                // A window grabber without a size is just replaced.
                grabberHasNoSize(*m_grabber);
                m_reinit = true;
            }
            continue;
        }
        const int captureMs = int(tickCountMs() - captureStart);
        const qint64 capturedUs = m_frameTiming ? steadyMicros() : 0;
        if (m_flags.stopRequested())
            break;

        const qint64 expected = qint64(size.width()) * size.height() * 4;
        if (m_grabber->bufferSize() != expected) {
            QLOG_DEBUG() << "Screen changed " << size.width() << " x " << size.height() << " "
                         << m_grabber->bufferSize();
            continue;
        }
        if (!m_encoder)
            continue;

        const bool converted = repeat || convertVideoFrame(m_encoder, frame);
        // Converted, the picture's memory (a stream's buffer) goes back
        // before the encode.
        m_grabber->releaseFrame();
        if (!converted)
            continue;
        unsigned char *out = videoEncoderOutputBuffer(m_encoder);
        int encoded = VideoEncoderOutputCapacity;
        encodeConvertedFrame(m_encoder, out, &encoded);
        const int encodeMs = int(tickCountMs() - captureStart) - captureMs;
        const qint64 encodedUs = m_frameTiming ? steadyMicros() : 0;
        if (encoded <= 0)
            continue;

        int result = 0;
        if (m_firstFrame.load()) {
            const QByteArray config = videoEncoderGlobalHeader(m_encoder);
            result = sendPacket(reinterpret_cast<const unsigned char *>(config.constData()), config.size(),
                                VideoPacket::TypeCodecConfig);
            const int k = VideoPacket::findStartCode(out, encoded);
            if (k >= 0)
                sendPacket(out + k, encoded - k, VideoPacket::TypeFrame);
            m_firstFrame.store(0);
        } else {
            result = sendPacket(out, encoded, VideoPacket::TypeFrame);
        }
        if (result != 0) {
            m_status.store(StatusSendFailed);
            break;
        }
        if (m_frameTiming) {
            const int convertUs = repeat ? 0 : videoEncoderLastConvertMicros(m_encoder);
            QLOG_TRACE() << "frame timing" << captureStartUs << capturedUs - captureStartUs << convertUs
                         << encodedUs - capturedUs - convertUs << steadyMicros() - encodedUs << encoded;
        }
        updateStatistics(encoded, captureMs, encodeMs);
    }
}

// Whether the screen can be seen at all, before the first frame: a display
// that refuses us, a Wayland desktop seen through Xwayland (all black) or a
// portal that says no end the cast with the reason instead of sending black
// or nothing.
bool desktop_namager::openCapture()
{
    CaptureBackend::Request request;
    request.target = captureTargetOf(m_window.load());
    // Only the screen's approval is kept; a second monitor or a window is
    // picked anew each time.
    if (request.target == CaptureTarget::Screen)
        request.restoreToken = getScreenCastRestoreToken();
    // Input only where the user lets the receiver act on the PC.
    request.withInput = m_inputTarget && getTouchEnable() != 0;
    // The pointer's positions on a desktop only the stream can tell (a
    // Wayland session): a move that changes no picture must reach the
    // pointer worker all the same. The stream's thread calls it until the
    // capture goes.
    if (m_desktopPointer)
        request.pointer = [pointer = m_desktopPointer](const StreamCursor &cursor, const QSize &streamSize) {
            pointer->put(cursor.isVisible(), cursor.position(), streamSize);
        };
    m_capture = std::make_unique<CaptureBackend>([this] { return m_flags.stopRequested(); });
    const CaptureError failure = m_capture->open(request);
    keepRestoreToken();
    if (failure == CaptureError::None) {
        if (request.withInput && m_capture->inputTarget().devices != 0)
            m_inputTarget->set(m_capture->inputTarget());
        return true;
    }
    const QString why = m_capture->failureReason();
    releaseCapture();
    if (failure != CaptureError::Stopped)
        captureFailed(int(failure), why);
    return false;
}

void desktop_namager::keepRestoreToken()
{
    // A token the portal refused would fail every later start the same way.
    if (m_capture->restoreTokenRefused())
        setScreenCastRestoreToken(QString());
    // A token is good for one start; the next cast needs the new one.
    const QString token = m_capture->newRestoreToken();
    if (!token.isEmpty())
        setScreenCastRestoreToken(token);
}

void desktop_namager::releaseCapture()
{
    const bool fedPointer = m_capture && m_capture->fedPointer();
    m_capture.reset();
    // The stream that told the pointer has gone.
    if (fedPointer && m_desktopPointer)
        m_desktopPointer->clear();
}

// The extended screen chosen for an X11 desktop cast, where the display
// shows no second monitor (one that cannot grow took no virtual monitor):
// the grabbers would cast the primary screen instead.
bool desktop_namager::extendedScreenMissing() const
{
    return !m_capture->isStream() && m_window.load() == desktopWindow() && isExtendedScreenChosen()
        && !hasMultipleMonitors();
}

void desktop_namager::captureFailed(int failure, const QString &why)
{
    QLOG_ERROR() << "Capture failed:" << why.left(MaxReasonChars);
    m_captureFailure.store(failure);
    m_status.store(StatusCaptureFailed);
}

QSize desktop_namager::frameSize() const
{
    return m_capture->isStream() ? m_capture->streamSize() : captureSize(m_window.load());
}

void desktop_namager::ScreenCaptureInit()
{
    m_grabber = makeScreenGrabber(*m_capture, m_window.load());
    m_grabber->setDrawCursor(m_drawCursor.load());
    QLOG_DEBUG() << "desktop_namager::ScreenCaptureInit";
}

void desktop_namager::createEncoder()
{
    const QSize size = frameSize();
    if (size.width() <= 0 || size.height() <= 0)
        return;
    m_encoder = openVideoEncoder(size.width(), size.height(), size.width(), size.height(), int(m_settings.bitrate),
                                 m_settings.frameRate, m_settings.gopSize, m_settings.qblur, m_settings.qcompress,
                                 m_settings.rcMaxRateFactor, m_settings.rcBufferSizeFactor);
}

void desktop_namager::destroyEncoder()
{
    if (m_encoder)
        closeVideoEncoder(m_encoder);
    m_encoder = nullptr;
}

int desktop_namager::sendPacket(const unsigned char *data, int length, quint16 type)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        qDebug() << "state is disconnect";
        return -1;
    }
    // A slow receiver slows the loop down: the writer waits for every piece
    // and never queues more than the packet in hand.
    PieceWriter writer(*m_socket, [this] { return m_flags.stopRequested(); }, PieceBytes, PieceWaitMs);
    writer.write(VideoPacket::header(quint32(length), type, VideoPacket::videoTimestamp(tickCountMs())),
                 reinterpret_cast<const char *>(data), length);
    return 0;
}

void desktop_namager::updateStatistics(int bytes, int captureMs, int encodeMs)
{
    m_bytes += bytes;
    ++m_frames;
    if (quint32(tickCountMs() - m_lastStatistics) <= 1000u)
        return;
    {
        QMutexLocker lock(&m_statisticsLock);
        m_statistics = QStringLiteral("%1 FPS %2 KB/S %3/%4 ms")
                           .arg(QString::number(m_frames), QString::number(m_bytes / 1024), QString::number(captureMs),
                                QString::number(encodeMs));
    }
    m_frames = 0;
    m_bytes = 0;
    m_lastStatistics = tickCountMs();
}

void desktop_namager::OnSocketError(QAbstractSocket::SocketError error)
{
    // A write wait that ran out is reported here too; it only means the
    // receiver reads slowly, which the writer already deals with.
    if (error == QAbstractSocket::SocketTimeoutError)
        return;
    QLOG_DEBUG() << " video stream " << error << m_socket->errorString();
    m_socket->close();
}
