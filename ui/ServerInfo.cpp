/*
 * Asks a receiver about itself and reads an OPS address out of the answer. requestServerInfo
 * connects to the control text channel port, sends the server-info request and returns the bytes
 * that have arrived, as UTF-8 text. opsAddress parses such a reply as JSON and accepts only a
 * dotted IPv4 address. Both report failure with an empty or absent result.
 */
#include "ServerInfo.h"

#include "ControlTextChannel.h"
#include "StoppableConnect.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <QTcpSocket>

namespace {

QString unquoted(const QJsonValue &value)
{
    // Going through QVariant turns non-string JSON values into text as well, before any quotes are
    // stripped.
    return value.toVariant().toString().remove(QLatin1Char('"'));
}

} // namespace

QString ServerInfo::requestServerInfo(const QString &address, const StopCheck &stopped)
{
    QTcpSocket socket;
    socket.connectToHost(address, ControlTextChannel::Port, QIODevice::ReadWrite);
    // The window waits for this query when it closes or asks the next
    // receiver: a receiver that never answers must not hold either up.
    if (!StoppableConnect::wait(socket, ConnectTimeoutMs, stopped))
        return QString();
    // LowDelayOption turns off Nagle batching, so the short request goes out at once.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket.write(ControlTextChannel::serverInfoRequest());
    socket.flush();
    const QDeadlineTimer deadline(ReplyWaitMs);
    // Each wait lasts at most StepMs, so stopped() is asked at least that often. The loop ends on
    // data, deadline, stop or disconnection.
    while (socket.bytesAvailable() == 0 && !deadline.hasExpired() && !stopped()
           && socket.state() == QAbstractSocket::ConnectedState)
        socket.waitForReadyRead(int(qMin<qint64>(StepMs, deadline.remainingTime())));
    // Returns only what is buffered when the loop ends, which may be just the first part of a
    // longer reply.
    return socket.bytesAvailable() > 0 ? QString::fromUtf8(socket.readAll()) : QString();
}

std::optional<QString> ServerInfo::opsAddress(const QByteArray &reply)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!object.contains(QStringLiteral("status")) || !object.contains(QStringLiteral("ops_ip")))
        return std::nullopt;
    // The test is for the substring, so any status text that contains "union" passes.
    if (!unquoted(object.value(QStringLiteral("status"))).contains(QStringLiteral("union")))
        return std::nullopt;
    const QString ops = unquoted(object.value(QStringLiteral("ops_ip"))).trimmed();
    QHostAddress parsed;
    // 15 characters is the length of the longest dotted quad, 255.255.255.255. Requiring
    // toString() to equal the text rejects any spelling QHostAddress accepts that is not its own
    // dotted form.
    if (ops.size() > 15 || !parsed.setAddress(ops) || parsed.protocol() != QAbstractSocket::IPv4Protocol
        || parsed.toString() != ops)
        return std::nullopt;
    return ops;
}
