#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

#include <memory>

class ControlMessage;
class InputInjection;
class QTcpSocket;
class QUdpSocket;
class ServiceControl;
class XcbConnection;
class desktop_mouse;

// Holds the receiver's control connection (TCP 52020) for one session
// connection and injects the touches, mouse actions and keys that arrive on
// it, or forwards them to the local input service while that runs. Runs its
// own event loop from construction to destruction.
class desktop_control : public QThread
{
    Q_OBJECT
public:
    explicit desktop_control(const QString &address);
    // services: asked once whether the local input service runs.
    desktop_control(const QString &address, std::shared_ptr<ServiceControl> services);
    ~desktop_control() override;

    // The session's pointer worker, told when remote buttons go down and up;
    // null unlinks it.
    void setMouse(desktop_mouse *mouse);

    static constexpr quint16 ControlPort = 52020;
    static constexpr quint16 ServicePorts[2] = {51060, 51050};
    static const char *const ServiceName;

public slots:
    void dataReceived2();

protected:
    void run() override;

private:
    void handleLocally(const ControlMessage &message);
    void forward(const QByteArray &bytes);
    void pausePointer(bool paused);
    void releaseInput();

    QTcpSocket *socket;
    QString address;
    QMutex mutex;
    desktop_mouse *mouse = nullptr;
    QUdpSocket *forwardSocket = nullptr;
    bool serviceRunning = false;
    // Valid while run() is inside its event loop.
    const XcbConnection *display = nullptr;
    InputInjection *injection = nullptr;
};
