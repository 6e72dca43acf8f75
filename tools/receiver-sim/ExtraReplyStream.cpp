/*
 * Repeats a fixed reply at a bounded rate. The constructor packs as many copies as fit one tick's
 * share of BytesPerSecond into m_burst. Each tick writes that burst only while the socket is
 * connected, holds less than MaxQueuedBytes and mayWrite() agrees.
 */
#include "ExtraReplyStream.h"

#include <QTcpSocket>

ExtraReplyStream::ExtraReplyStream(QTcpSocket *socket, const QByteArray &reply, std::function<bool()> mayWrite)
    : QObject(socket)
    , m_socket(socket)
    , m_repliesPerBurst(qMax(1, BytesPerSecond / (1000 / TickMs) / qMax(1, int(reply.size()))))
    , m_mayWrite(std::move(mayWrite))
{
    m_burst = reply.repeated(m_repliesPerBurst);
    m_timer.setInterval(TickMs);
    connect(&m_timer, &QTimer::timeout, this, &ExtraReplyStream::tick);
}

void ExtraReplyStream::start()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void ExtraReplyStream::tick()
{
    // A late tick writes no more than its own share: the rate stays bounded.
    if (m_socket->state() != QAbstractSocket::ConnectedState || m_socket->bytesToWrite() >= MaxQueuedBytes
        || !m_mayWrite())
        return;
    m_socket->write(m_burst);
    m_written += m_repliesPerBurst;
}
