/*
 * Runs a local event loop while a TCP connect proceeds. The loop ends on a final socket state, or
 * when the CheckMs timer finds stopped() true or the time used up. The result is read from the
 * socket state afterwards, and the time-out can overrun by up to CheckMs.
 */
#include "StoppableConnect.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

bool StoppableConnect::wait(QTcpSocket &socket, int timeoutMs, const StopCheck &stopped)
{
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (stopped() || elapsed.elapsed() >= timeoutMs)
            loop.quit();
    });
    QObject::connect(&socket, &QAbstractSocket::stateChanged, &loop, [&](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState)
            loop.quit();
    });
    check.start(CheckMs);
    // A socket already connected or unconnected skips the loop, since no stateChanged would come
    // to end it.
    if (socket.state() != QAbstractSocket::UnconnectedState && socket.state() != QAbstractSocket::ConnectedState)
        loop.exec();
    return socket.state() == QAbstractSocket::ConnectedState;
}
