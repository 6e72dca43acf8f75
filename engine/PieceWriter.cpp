/*
 * Sends a packet over a socket without an event loop: the head whole, then the data in pieces of
 * m_pieceBytes, each flushed and given a bounded wait to drain, then an unbounded wait for the
 * rest. All waits go through waitForQueueEmpty, which checks mayGoOn between steps.
 */
#include "PieceWriter.h"

#include <QAbstractSocket>
#include <QElapsedTimer>

PieceWriter::PieceWriter(QAbstractSocket &socket, StopCheck stopRequested, int pieceBytes,
                         int pieceWaitMs)
    : m_socket(socket)
    , m_stopRequested(std::move(stopRequested))
    , m_pieceBytes(pieceBytes)
    , m_pieceWaitMs(pieceWaitMs)
{
}

bool PieceWriter::write(const QByteArray &head, const char *data, int length)
{
    m_socket.write(head);
    m_socket.flush();
    for (int offset = 0; offset < length; offset += m_pieceBytes) {
        if (!mayGoOn())
            return false;
        m_socket.write(data + offset, qMin(m_pieceBytes, length - offset));
        m_socket.flush();
        if (!waitForQueueEmpty(m_pieceWaitMs) && !mayGoOn())
            return false;
    }
    return waitForQueueEmpty(-1);
}

bool PieceWriter::waitForQueueEmpty(int limitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (m_socket.bytesToWrite() > 0) {
        if (!mayGoOn())
            return false;
        // With a limit of 250 ms and 180 elapsed, 70 ms are left; without a limit each step is
        // StepMs.
        const qint64 left = limitMs < 0 ? StepMs : limitMs - waited.elapsed();
        if (left <= 0)
            return false;
        m_socket.waitForBytesWritten(int(qMin<qint64>(left, StepMs)));
    }
    return true;
}

bool PieceWriter::mayGoOn() const
{
    return !m_stopRequested() && m_socket.state() == QAbstractSocket::ConnectedState;
}
