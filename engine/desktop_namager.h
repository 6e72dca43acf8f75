#pragma once

#include "VideoSettings.h"
#include "WindowHandle.h"
#include "WorkerLife.h"

#include <QAbstractSocket>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

class CaptureBackend;
class CastInputTarget;
class DesktopPointer;
class IScreenGrabber;
class QTcpSocket;
struct VideoEncoder;

// The video channel of one connection: captures, encodes and writes each
// frame behind a 128-byte header to TCP 51030, on a thread of its own.
class desktop_namager : public QObject
{
    Q_OBJECT
public:
    explicit desktop_namager(const QString &ip);
    ~desktop_namager() override;

    void setWindow(WindowHandle window);
    void setDrawCursor(bool draw);
    // Before start: where a Wayland cast's input session goes, for the
    // control worker. The cast asks for input devices only with one.
    void setInputTarget(std::shared_ptr<CastInputTarget> target) { m_inputTarget = std::move(target); }
    // Before start: where the cast stream's thread tells the pointer's
    // position, for the pointer worker.
    void setDesktopPointer(std::shared_ptr<DesktopPointer> pointer) { m_desktopPointer = std::move(pointer); }
    // Returns once the body has begun, or has already finished.
    void start();
    // Returns after the body has ended.
    void stop();

    // 0 healthy, StatusSendFailed, StatusConnectFailed or StatusCaptureFailed.
    int status() const { return m_status.load(); }
    // The screen can be seen: set before the first frame is taken.
    bool captureOpen() const { return m_captureOpen.load(); }
    // With StatusCaptureFailed: the CaptureFailure.
    int captureFailure() const { return m_captureFailure.load(); }
    QString statisticsText() const;

    const VideoSettings &settings() const { return m_settings; }

    static constexpr quint16 VideoPort = 51030;
    static constexpr int StatusSendFailed = 259;
    static constexpr int StatusConnectFailed = 260;
    static constexpr int StatusCaptureFailed = 261;
    static constexpr int ConnectTimeoutMs = 6000;
    static constexpr int ReinitSpacingMs = 1500;
    static constexpr int PieceBytes = 600;
    static constexpr int PieceWaitMs = 3000;

signals:
    void notifyStatus(int status);

public slots:
    void doWork();
    void OnSocketError(QAbstractSocket::SocketError error);

private:
    void streamLoop();
    bool openCapture();
    void keepRestoreToken();
    void releaseCapture();
    bool extendedScreenMissing() const;
    void captureFailed(int failure, const QString &why);
    QSize frameSize() const;
    void ScreenCaptureInit();
    void createEncoder();
    void destroyEncoder();
    int sendPacket(const unsigned char *data, int length, quint16 type);
    void updateStatistics(int bytes, int captureMs, int encodeMs);

    std::atomic<int> m_status{0};
    std::atomic<int> m_captureFailure{0};
    std::atomic<bool> m_captureOpen{false};
    mutable QMutex m_statisticsLock;
    QString m_statistics;
    // How the cast sees the screen; outlives the grabbers made on it.
    std::unique_ptr<CaptureBackend> m_capture;
    std::shared_ptr<CastInputTarget> m_inputTarget;
    std::shared_ptr<DesktopPointer> m_desktopPointer;
    std::unique_ptr<IScreenGrabber> m_grabber;
    VideoEncoder *m_encoder = nullptr;
    QString m_address;
    QTcpSocket *m_socket = nullptr;
    std::atomic<int> m_firstFrame{1};
    int m_frames = 0;
    int m_bytes = 0;
    quint32 m_lastStatistics = 0;
    VideoSettings m_settings;
    std::atomic<bool> m_drawCursor{false};
    bool m_reinit = false;
    std::atomic<WindowHandle> m_window{0};
    // CASTWELL_FRAME_TIMING set: one Trace line per frame with the time of
    // each step, for measurements; off in normal use.
    const bool m_frameTiming;
    // The thread and its run and stop flags; last, so that it ends the
    // routine before any member the routine uses goes.
    WorkerLife m_flags;
};
