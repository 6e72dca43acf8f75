/*
 * Feeds a socket from the next callback in chunks. start() connects bytesWritten to fill() and
 * fills once. Each fill() writes one chunk of up to ChunkBytes while less than that is queued, and
 * calls done after the last chunk.
 */
#include "FloodWriter.h"

#include <QTcpSocket>

FloodWriter::FloodWriter(QTcpSocket *socket, qint64 totalBytes, std::function<QByteArray(int)> next,
                         std::function<void()> done)
    : QObject(socket)
    , m_socket(socket)
    , m_left(totalBytes)
    , m_next(std::move(next))
    , m_done(std::move(done))
{
}

void FloodWriter::start()
{
    connect(m_socket, &QTcpSocket::bytesWritten, this, &FloodWriter::fill);
    fill();
}

void FloodWriter::fill()
{
    if (m_left <= 0 || m_socket->bytesToWrite() >= ChunkBytes)
        return;
    const int size = int(qMin<qint64>(ChunkBytes, m_left));
    m_socket->write(m_next(size));
    m_left -= size;
    if (m_left <= 0 && m_done)
        m_done();
}
