/*
 * Behaviour shared by the simulator's TCP channels. begin records the peer and hooks the socket's
 * signals, and onReadyRead hands each batch of bytes to the subclass's received. onDisconnected
 * records the byte total and who closed, then schedules the socket's deletion, which takes the
 * handler with it as the socket's child. m_closedHere, set by closeFromHere or abort, decides
 * whether the disconnect is put down to the simulator or the peer.
 */
#include "ChannelHandler.h"

#include "Recorder.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {
constexpr int HeldReadBytes = 4096;
}

ChannelHandler::ChannelHandler(QTcpSocket *socket, const QString &channel, int connection, Recorder &recorder)
    : QObject(socket)
    , m_socket(socket)
    , m_channel(channel)
    , m_connection(connection)
    , m_recorder(recorder)
{
}

void ChannelHandler::begin()
{
    record(QStringLiteral("connect"),
           {{QStringLiteral("peer"),
             QStringLiteral("%1:%2").arg(m_socket->peerAddress().toString()).arg(m_socket->peerPort())}});
    connect(m_socket, &QTcpSocket::readyRead, this, &ChannelHandler::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &ChannelHandler::onDisconnected);
    // Bytes that arrived before the signal was connected raise no new readyRead, so they are read
    // here.
    if (m_socket->bytesAvailable() > 0)
        onReadyRead();
}

void ChannelHandler::record(const QString &event, QJsonObject fields)
{
    // Every record of this handler carries its connection number.
    fields.insert(QStringLiteral("conn"), m_connection);
    m_recorder.record(m_channel, event, fields);
}

void ChannelHandler::closeFromHere()
{
    // A second call records no second "close".
    if (m_closedHere)
        return;
    m_closedHere = true;
    record(QStringLiteral("close"));
    m_socket->disconnectFromHost();
}

void ChannelHandler::abort()
{
    m_closedHere = true;
    m_socket->abort();
}

void ChannelHandler::holdReading(bool hold)
{
    m_holding = hold;
    if (hold) {
        // A bounded read buffer makes Qt leave the bytes in the system; a small
        // system buffer makes the peer feel that at once. The latter stays.
        m_socket->setReadBufferSize(HeldReadBytes);
        m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, HeldReadBytes);
        return;
    }
    // Zero lifts the read-buffer limit; reading at once picks up what piled up while held.
    m_socket->setReadBufferSize(0);
    onReadyRead();
}

void ChannelHandler::onReadyRead()
{
    // While held, the bytes stay in the socket and are later read in one batch.
    if (m_holding)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    m_bytes += bytes.size();
    received(bytes);
}

void ChannelHandler::onDisconnected()
{
    // Reads what is left first, so the byte total in the record is complete.
    if (m_socket->bytesAvailable() > 0)
        onReadyRead();
    QJsonObject fields = closingFields();
    fields.insert(QStringLiteral("bytes"), double(m_bytes));
    fields.insert(QStringLiteral("closedBy"), m_closedHere ? QStringLiteral("simulator") : QStringLiteral("peer"));
    record(QStringLiteral("disconnect"), fields);
    m_socket->deleteLater();
}
