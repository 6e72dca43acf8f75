#include "desktop_connect_manager.h"

#include "Clock.h"
#include "ControlTextChannel.h"
#include "QsLog.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

desktop_connect_manager::desktop_connect_manager(const QString &ip)
    : ip(ip)
{
}

desktop_connect_manager::~desktop_connect_manager()
{
    stop();
}

bool desktop_connect_manager::sendPasswordConfigRequest(QTcpSocket *socket)
{
    socket->write(ControlTextChannel::passwordConfigRequest(QHostInfo::localHostName()));
    socket->flush();
    return true;
}

void desktop_connect_manager::run()
{
    emit report_status_signal(Connecting);
    QTcpSocket socket;
    socket.connectToHost(ip, ControlTextChannel::Port, QIODevice::ReadWrite);
    if (!waitForConnected(socket)) {
        if (isWorking())
            emit report_status_signal(ConnectFailed);
        return;
    }
    emit report_status_signal(Connected);
    keepAlive(socket);
}

// A timed-out QAbstractSocket::waitForConnected abandons the attempt, so
// the wait cannot be cut into short blocking waits; it runs the socket in a
// local event loop instead and looks at the stop request in between.
bool desktop_connect_manager::waitForConnected(QTcpSocket &socket)
{
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer check;
    connect(&check, &QTimer::timeout, &loop, [&] {
        if (!isWorking() || elapsed.elapsed() >= ConnectTimeoutMs)
            loop.quit();
    });
    connect(&socket, &QAbstractSocket::stateChanged, &loop, [&](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState)
            loop.quit();
    });
    check.start(StopCheckMs);
    if (socket.state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    return socket.state() == QAbstractSocket::ConnectedState;
}

void desktop_connect_manager::waitForReadyRead(QTcpSocket &socket)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (isWorking() && socket.bytesAvailable() == 0 && socket.state() == QAbstractSocket::ConnectedState
           && elapsed.elapsed() < ReadWaitMs)
        socket.waitForReadyRead(StopCheckMs);
}

void desktop_connect_manager::keepAlive(QTcpSocket &socket)
{
    int misses = 0;
    // Unset rather than 0, so the first request leaves at once whatever the
    // timer reads.
    std::optional<quint32> lastRequest;
    while (isWorking()) {
        if (!lastRequest || quint32(tickCountMs() - *lastRequest) >= PollIntervalMs) {
            sendPasswordConfigRequest(&socket);
            lastRequest = tickCountMs();
            ++misses;
        }
        waitForReadyRead(socket);
        if (!isWorking())
            return;
        if (socket.bytesAvailable() > 0) {
            socket.readAll();
            misses = 0;
        } else if (++misses >= MaxMisses) {
            QLOG_DEBUG() << "desktop_connect_manager timeout...";
            emit report_status_signal(ConnectionLost);
            return;
        }
    }
}
