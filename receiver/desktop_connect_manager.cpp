/*
 * On its worker thread it connects to the receiver's control port within ConnectTimeoutMs, then
 * keeps sending a password-config request about once a second, taking any bytes back as a sign of
 * life, until too many misses or a stop; each stage goes out through report_status_signal.
 */
#include "desktop_connect_manager.h"

#include "Clock.h"
#include "ControlTextChannel.h"
#include "QsLog.h"
#include "StoppableConnect.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QTcpSocket>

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
    if (!StoppableConnect::wait(socket, ConnectTimeoutMs, [this] { return !isWorking(); })) {
        if (isWorking())
            emit report_status_signal(ConnectFailed);
        return;
    }
    emit report_status_signal(Connected);
    keepAlive(socket);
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
        // Unsigned difference, so a wrapped tick counter still yields the elapsed time.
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
