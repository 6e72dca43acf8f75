#pragma once

#include "StopCheck.h"

#include <QByteArray>

class QAbstractSocket;

// Writes a packet to a socket that has no event loop, in pieces that are each
// flushed and waited for, so that a slow reader slows the writer down instead
// of data piling up. Waits run in short steps that see the stop request.
class PieceWriter
{
public:
    // stopRequested is polled between the steps of every wait.
    PieceWriter(QAbstractSocket &socket, StopCheck stopRequested, int pieceBytes, int pieceWaitMs);

    // Writes head and then data in pieces. A piece not written within the
    // piece wait is no error: the next one is queued behind it. The packet's
    // end is waited for as long as it takes, until the socket has handed all
    // of it to the system, so the socket never queues more than one packet.
    // False when the stop request or a lost connection cut it short.
    bool write(const QByteArray &head, const char *data, int length);

    static constexpr int StepMs = 100;

private:
    // Waits until the socket's queue is empty; limitMs < 0 waits without limit.
    // False on a stop request, a lost connection or the limit.
    bool waitForQueueEmpty(int limitMs);
    bool mayGoOn() const;

    QAbstractSocket &m_socket;
    StopCheck m_stopRequested;
    const int m_pieceBytes;
    const int m_pieceWaitMs;
};
