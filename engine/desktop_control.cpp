/*
 * Runs the receiver's control connection on its own thread. run builds the input backend, settings
 * cache, retry timer and UDP forward socket as locals and publishes them through member pointers.
 * It then connects the TCP socket and runs the event loop. dataReceived2 handles both readyRead
 * and the timer: it holds messages back while touch is off and drops whole ones while a session is
 * awaited. Otherwise it injects each message locally or forwards it to the service ports. mutex
 * guards mouse, which setMouse changes from other threads.
 */
#include "desktop_control.h"

#include "CastInputTarget.h"
#include "ControlMessage.h"
#include "InputBackend.h"
#include "InputInjection.h"
#include "InputSettingsCache.h"
#include "QsLog.h"
#include "ServiceControl.h"
#include "desktop_mouse.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

// Asked about only once, in the constructor, to choose between injecting and forwarding.
const char *const desktop_control::ServiceName = "ZIdevorAzozera";
constexpr quint16 desktop_control::ServicePorts[2];
static_assert(desktop_control::ReadBufferBytes % ControlMessage::Size == 0, "the read buffer holds whole messages");

desktop_control::desktop_control(const QString &address, std::shared_ptr<CastInputTarget> input)
    : desktop_control(address, ServiceControl::system(), std::move(input))
{
}

desktop_control::desktop_control(const QString &address, std::shared_ptr<ServiceControl> services,
                                 std::shared_ptr<CastInputTarget> input)
    : socket(new QTcpSocket)
    , address(address)
    , inputTarget(std::move(input))
{
    // Asked before the thread starts, so that the first message already
    // finds the answer.
    serviceRunning = services && services->isRunning(QString::fromLatin1(ServiceName));
    // The event loop in run drives this object's slots and the socket, so both belong to the
    // worker thread. The socket was created on the constructing thread.
    moveToThread(this);
    socket->moveToThread(this);
    start(QThread::InheritPriority);
    QLOG_DEBUG() << "RemoteControlService is running..." << (serviceRunning ? "true" : "false");
}

desktop_control::~desktop_control()
{
    // Seen between messages and inside one, so a backlog does not hold the
    // stop up.
    requestInterruption();
    // quit ends exec in run. wait returns only after run has closed and deleted the socket.
    quit();
    wait();
}

void desktop_control::setMouse(desktop_mouse *pointer)
{
    QMutexLocker lock(&mutex);
    mouse = pointer;
}

void desktop_control::pausePointer(bool paused)
{
    // Called from the injection on the worker thread; the lock orders it against setMouse.
    QMutexLocker lock(&mutex);
    if (mouse)
        mouse->pauseSendMouse(paused);
}

void desktop_control::run()
{
    try {
        InputBackend::PortalSession portalSession;
        if (inputTarget)
            portalSession = [target = inputTarget] { return target->get(); };
        InputBackend input(InputBackend::choose(), std::move(portalSession));
        InputSettingsCache cache([&input] { return input.monitors(); });
        settings = &cache;
        backend = &input;
        // This may fail while the session is still awaited; dataReceived2 tries again on each
        // call.
        takeInput();
        QTimer retry;
        retry.setSingleShot(true);
        retry.setInterval(InputSettingsCache::RefreshMs);
        // The timer drives the same handler as incoming data.
        connect(&retry, &QTimer::timeout, this, &desktop_control::dataReceived2);
        heldBack = &retry;

        QUdpSocket udp;
        udp.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        forwardSocket = &udp;

        socket->setReadBufferSize(ReadBufferBytes);
        socket->connectToHost(address, ControlPort, QIODevice::ReadWrite);
        connect(socket, SIGNAL(readyRead()), this, SLOT(dataReceived2()));
        // What the receiver held down must not stay down once it is gone.
        connect(socket, &QTcpSocket::disconnected, this, &desktop_control::releaseInput);
        exec();

        // Keys and buttons still held are released before the injection goes.
        if (injection)
            injection->releaseAll();
        injection.reset();
        // These pointers are cleared before the locals they point to are destroyed. dataReceived2
        // returns early once settings is null.
        forwardSocket = nullptr;
        heldBack = nullptr;
        backend = nullptr;
        settings = nullptr;
    } catch (...) {
        qCritical("(%p): an uncatched exception occured in the thread", static_cast<void *>(this));
    }
    // Runs even after an exception, so the socket is always closed and deleted on this thread.
    socket->close();
    delete socket;
    socket = nullptr;
}

bool desktop_control::takeInput()
{
    if (injection)
        return true;
    // backend is null outside run's loop.
    if (!backend || !backend->take())
        return false;
    injection = std::make_unique<InputInjection>(
        *backend->input(), *backend->touch(), [this](bool paused) { pausePointer(paused); },
        [this] { return isInterruptionRequested(); });
    return true;
}

void desktop_control::releaseInput()
{
    if (injection)
        injection->releaseAll();
}

void desktop_control::dataReceived2()
{
    if (!settings)
        return;
    if (!settings->touchEnabled()) {
        // The messages wait in the socket, in order, until the switch is on.
        if (socket->bytesAvailable() > 0 && heldBack && !heldBack->isActive())
            heldBack->start();
        return;
    }
    // If taking input fails without a pending session, the loop below still runs. Local handling
    // then ignores messages for lack of an injection, while forwarding goes on.
    if (!takeInput() && backend->awaitsSession()) {
        // The user may still be answering the desktop's dialog: what the
        // receiver sends meanwhile would act late and on the dialog itself.
        // Whole messages only, so the next one is read from its start.
        const qint64 whole = socket->bytesAvailable() / ControlMessage::Size * ControlMessage::Size;
        if (whole > 0 && !droppedBeforeSession) {
            QLOG_INFO() << "Receiver input dropped until the desktop's remote desktop session is there";
            // Logged only once per object.
            droppedBeforeSession = true;
        }
        socket->skip(whole);
        return;
    }
    try {
        while (!isInterruptionRequested()) {
            const std::optional<ControlMessage> message = ControlMessage::read(*socket);
            // An empty result means no whole message is buffered.
            if (!message)
                break;
            const ScreenGeometry &screen = settings->screen();
            // Input is injected here on an extended screen or without the service; otherwise the
            // raw bytes go to the service.
            if (screen.extended || !serviceRunning)
                handleLocally(*message, screen);
            else
                forward(message->toBytes());
        }
    } catch (...) {
        // An exception ends this batch; unread bytes wait for the next readyRead.
        qDebug("dataReceived2 error");
    }
}

void desktop_control::handleLocally(const ControlMessage &message, const ScreenGeometry &screen)
{
    if (injection)
        injection->handle(message, screen);
}

void desktop_control::forward(const QByteArray &bytes)
{
    if (!forwardSocket)
        return;
    // Each message is sent to both ports on localhost.
    for (quint16 port : ServicePorts) {
        forwardSocket->writeDatagram(bytes, QHostAddress(QHostAddress::LocalHost), port);
        forwardSocket->flush();
    }
}
