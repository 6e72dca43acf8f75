/*
 * Opens a TCP connection of its own, sends one check-password request and waits for the first
 * bytes of the reply, asking the stop predicate throughout. The result is read from whatever has
 * arrived when the wait ends.
 */
#include "PasswordCheck.h"

#include "PeerText.h"
#include "StoppableConnect.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTcpSocket>

bool PasswordCheck::run(const QString &ip, const QString &digits, quint16 port,
                        const StopCheck &stopped)
{
    // An empty stopped reads as "not stopped" here instead of being called.
    const StopCheck stopping = [&stopped] { return stopped && stopped(); };
    QTcpSocket socket;
    socket.connectToHost(ip, port);
    if (!StoppableConnect::wait(socket, ConnectTimeoutMs, stopping))
        return false;
    // The digits are a secret: they go to the receiver only, never to any log.
    qDebug() << "start send password...";
    socket.write(ControlTextChannel::checkPasswordRequest(digits));
    socket.flush();
    QElapsedTimer elapsed;
    elapsed.start();
    // Stops waiting at the first byte, a dropped connection, a stop or 4 s. Each wait lasts at
    // most 50 ms, so a stop is seen soon.
    while (!stopping() && socket.bytesAvailable() == 0 && socket.state() == QAbstractSocket::ConnectedState
           && elapsed.elapsed() < ReplyTimeoutMs)
        socket.waitForReadyRead(StopCheckMs);
    if (stopping())
        return false;
    const bool ready = socket.bytesAvailable() > 0;
    qDebug("ret: %d", int(ready));
    // Reads only the bytes already received; the reply has no framing, so nothing more is waited
    // for.
    const QByteArray reply = socket.readAll();
    qDebug() << PeerText(ControlTextChannel::replyText(reply).toUtf8());
    return accepts(reply);
}

bool PasswordCheck::accepts(const QByteArray &reply)
{
    // A substring match on the text before any NUL; an empty reply gives false.
    return ControlTextChannel::replyText(reply).contains(QLatin1String("success"));
}
