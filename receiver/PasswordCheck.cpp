#include "PasswordCheck.h"

#include <QDebug>
#include <QTcpSocket>

bool PasswordCheck::run(const QString &ip, const QString &digits, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(ip, port);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    // The digits are a secret: they go to the receiver only, never to any log.
    qDebug() << "start send password...";
    socket.write(ControlTextChannel::checkPasswordRequest(digits));
    socket.flush();
    const bool ready = socket.waitForReadyRead(ReplyTimeoutMs);
    qDebug("ret: %d", int(ready));
    const QByteArray reply = socket.readAll();
    qDebug().noquote() << ControlTextChannel::replyText(reply);
    return accepts(reply);
}

bool PasswordCheck::accepts(const QByteArray &reply)
{
    return ControlTextChannel::replyText(reply).contains(QLatin1String("success"));
}
