#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

class QTcpSocket;
class Recorder;

// One accepted connection on one of the receiver's ports. The base reads the
// socket, counts the bytes and records connect and disconnect; a channel
// decides what the bytes mean. The handler is a child of its socket.
class ChannelHandler : public QObject
{
    Q_OBJECT
public:
    ChannelHandler(QTcpSocket *socket, const QString &channel, int connection, Recorder &recorder);

    // Records the connection and starts reading.
    void begin();
    // Drops the connection at once (the simulator is ending).
    void abort();

protected:
    virtual void received(const QByteArray &bytes) = 0;
    // Extra fields for the disconnect record.
    virtual QJsonObject closingFields() const { return {}; }

    QTcpSocket *socket() const { return m_socket; }
    int connection() const { return m_connection; }
    void record(const QString &event, QJsonObject fields = {});
    // Ends the connection from this side once pending bytes are written.
    void closeFromHere();
    // Stops taking bytes off the socket, so that the peer's writes back up in
    // TCP as with a receiver that reads too slowly, or reads again.
    void holdReading(bool hold);

private:
    void onReadyRead();
    void onDisconnected();

    QTcpSocket *m_socket;
    QString m_channel;
    int m_connection;
    Recorder &m_recorder;
    qint64 m_bytes = 0;
    bool m_closedHere = false;
    bool m_holding = false;
};
