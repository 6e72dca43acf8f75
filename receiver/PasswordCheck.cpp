#include "PasswordCheck.h"

#include "PeerText.h"
#include "StoppableConnect.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTcpSocket>

bool PasswordCheck::run(const QString &ip, const QString &digits, quint16 port,
                        const std::function<bool()> &keepWaiting)
{
    const auto waiting = [&keepWaiting] { return !keepWaiting || keepWaiting(); };
    QTcpSocket socket;
    socket.connectToHost(ip, port);
    if (!StoppableConnect::wait(socket, ConnectTimeoutMs, waiting))
        return false;
    // The digits are a secret: they go to the receiver only, never to any log.
    qDebug() << "start send password...";
    socket.write(ControlTextChannel::checkPasswordRequest(digits));
    socket.flush();
    QElapsedTimer elapsed;
    elapsed.start();
    while (waiting() && socket.bytesAvailable() == 0 && socket.state() == QAbstractSocket::ConnectedState
           && elapsed.elapsed() < ReplyTimeoutMs)
        socket.waitForReadyRead(StopCheckMs);
    if (!waiting())
        return false;
    const bool ready = socket.bytesAvailable() > 0;
    qDebug("ret: %d", int(ready));
    const QByteArray reply = socket.readAll();
    qDebug() << PeerText(ControlTextChannel::replyText(reply).toUtf8());
    return accepts(reply);
}

bool PasswordCheck::accepts(const QByteArray &reply)
{
    return ControlTextChannel::replyText(reply).contains(QLatin1String("success"));
}
