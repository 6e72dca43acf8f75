#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>

class QTcpSocket;

// Writes one reply over and over to a socket, whole replies only, at most
// BytesPerSecond and only while mayWrite() says so and little is queued in
// the socket: a receiver that keeps answering requests nobody sent, for as
// long as the connection lives. A child of the socket.
class ExtraReplyStream : public QObject
{
    Q_OBJECT
public:
    static constexpr int BytesPerSecond = 1000 * 1000;
    static constexpr int TickMs = 10;
    static constexpr qint64 MaxQueuedBytes = 64 * 1024;

    ExtraReplyStream(QTcpSocket *socket, const QByteArray &reply, std::function<bool()> mayWrite);

    void start();
    qint64 written() const { return m_written; }

private:
    void tick();

    QTcpSocket *m_socket;
    QByteArray m_burst;
    int m_repliesPerBurst;
    std::function<bool()> m_mayWrite;
    QTimer m_timer;
    qint64 m_written = 0;
};
