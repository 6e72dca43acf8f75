#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

#include <memory>

class CastInputTarget;
class ControlMessage;
class InputBackend;
class InputInjection;
class InputSettingsCache;
class QTcpSocket;
class QTimer;
class QUdpSocket;
class ServiceControl;
struct ScreenGeometry;
class desktop_mouse;

// Holds the receiver's control connection (TCP 52020) for one session
// connection and injects the touches, mouse actions and keys that arrive on
// it, or forwards them to the local input service while that runs. Runs its
// own event loop from construction to destruction; the destructor stops it
// between two messages (or inside a wheel message), whatever is still to
// come.
class desktop_control : public QThread
{
    Q_OBJECT
public:
    // input: on a Wayland session, where the cast's remote desktop session
    // shows up; input waits in the socket (or is dropped, once it is full)
    // until then.
    explicit desktop_control(const QString &address, std::shared_ptr<CastInputTarget> input = {});
    // services: asked once whether the local input service runs.
    desktop_control(const QString &address, std::shared_ptr<ServiceControl> services,
                    std::shared_ptr<CastInputTarget> input = {});
    ~desktop_control() override;

    // The session's pointer worker, told when remote buttons go down and up;
    // null unlinks it.
    void setMouse(desktop_mouse *mouse);

    static constexpr quint16 ControlPort = 52020;
    // What the socket buffers ahead of the handling: a receiver that sends
    // faster than input can be injected is held back by TCP. A whole number
    // of messages, so that a full buffer is always emptied by the handling
    // and the socket reads on.
    static constexpr qint64 ReadBufferBytes = 64 * 1024;
    static constexpr quint16 ServicePorts[2] = {51060, 51050};
    static const char *const ServiceName;

public slots:
    void dataReceived2();

protected:
    void run() override;

private:
    void handleLocally(const ControlMessage &message, const ScreenGeometry &screen);
    void forward(const QByteArray &bytes);
    void pausePointer(bool paused);
    void releaseInput();
    // The injection over the backend's injectors, once it has them.
    bool takeInput();

    QTcpSocket *socket;
    QString address;
    QMutex mutex;
    desktop_mouse *mouse = nullptr;
    QUdpSocket *forwardSocket = nullptr;
    bool serviceRunning = false;
    // Valid while run() is inside its event loop.
    InputSettingsCache *settings = nullptr;
    InputBackend *backend = nullptr;
    // Made and used on this thread.
    std::unique_ptr<InputInjection> injection;
    std::shared_ptr<CastInputTarget> inputTarget;
    bool droppedBeforeSession = false;
    // Tries again while the touch switch holds messages back: with the read
    // buffer full no new data would come to trigger the handling.
    QTimer *heldBack = nullptr;
};
