#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

class QTcpSocket;

// Writes a long stream to a socket as fast as TCP takes it, with at most
// ChunkBytes queued in the socket at a time, so the simulator's memory stays
// small whatever the stream's length. A child of the socket.
class FloodWriter : public QObject
{
    Q_OBJECT
public:
    static constexpr int ChunkBytes = 64 * 1024;

    // next(n) gives the next n bytes of the stream; done runs once all
    // totalBytes are queued.
    FloodWriter(QTcpSocket *socket, qint64 totalBytes, std::function<QByteArray(int)> next,
                std::function<void()> done);

    void start();

private:
    void fill();

    QTcpSocket *m_socket;
    qint64 m_left;
    std::function<QByteArray(int)> m_next;
    std::function<void()> m_done;
};
