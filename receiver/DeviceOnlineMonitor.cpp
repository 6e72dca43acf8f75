/*
 * Runs on the monitor's own thread. It connects to the receiver's control text port inside a QoS
 * flow, then sends heartbeats and counts the unanswered ones, reporting through status codes.
 * ConnectFailed is emitted only when the connect fails without a stop, and Offline only when the
 * heartbeat loop ends by itself. Both paths reach the removal of the flow.
 */
#include "DeviceOnlineMonitor.h"

#include "ControlTextChannel.h"
#include "QOSControl.h"
#include "QsLog.h"
#include "StoppableConnect.h"

#include <QHostAddress>
#include <QTcpSocket>

DeviceOnlineMonitor::DeviceOnlineMonitor(const QString &ip)
    : ip(ip)
{
}

DeviceOnlineMonitor::~DeviceOnlineMonitor()
{
    stop();
}

void DeviceOnlineMonitor::run()
{
    QLOG_WARN() << "DeviceOnlineMonitor start... " << QThread::currentThread();
    QTcpSocket socket;
    socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    flowId = QOSControl::instance()->addSocketToFlow(&socket, ip, ControlTextChannel::Port);
    socket.connectToHost(ip, ControlTextChannel::Port);
    // The predicate lets a stop request cut the connect wait of up to 6 s short, and a stopped
    // connect is not reported as a failure.
    if (!StoppableConnect::wait(socket, ConnectTimeoutMs, [this] { return !isWorking(); })) {
        if (isWorking()) {
            QLOG_WARN() << "Socket Connect " << ip << "(8121) timeout." << socket.errorString();
            QLOG_ERROR() << "Device connect " << ip << " 8121 faild";
            emit status(ConnectFailed);
        }
    } else {
        emit status(Checking);
        if (check(socket))
            emit status(Offline);
    }
    if (flowId > 0)
        QOSControl::instance()->removeSocketFromFlow(flowId);
    flowId = 0;
    QLOG_WARN() << "DeviceOnlineMonitor exit..." << QThread::currentThread();
}

bool DeviceOnlineMonitor::check(QTcpSocket &socket)
{
    // Counts heartbeats in a row whose reply text is empty; any non-empty reply resets it to zero.
    int silent = 0;
    while (isWorking()) {
        if (socket.state() != QAbstractSocket::ConnectedState) {
            QLOG_ERROR() << "Device is offline,begin exit....";
            return true;
        }
        if (socket.write(ControlTextChannel::pinCodeHeartBeat()) < 0)
            return true;
        socket.flush();
        socket.waitForReadyRead(ReplyWaitMs);
        if (ControlTextChannel::replyText(socket.readAll()).isEmpty())
            ++silent;
        else
            silent = 0;
        // A stop during the reply wait returns false, so run emits no Offline.
        if (!isWorking())
            return false;
        QThread::msleep(PauseMs);
        // Tested after the pause, with 20 tolerated: the 21st silent heartbeat in a row ends the
        // loop. Each round takes up to 200 ms of waiting plus 100 ms of pause, about 6.3 s in all.
        if (silent > MaxSilentAnswers) {
            QLOG_ERROR() << "Device online heartbeat timeout,begin exit....";
            return true;
        }
    }
    return false;
}
