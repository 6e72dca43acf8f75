/*
 * Splits one connection's bytes into successive replies. next() feeds the socket to the reply in
 * progress, hands that reply back once it ends and starts a fresh one. m_ended adds up the bytes
 * of replies already handed back or discarded, so bytesTaken() only grows. dropArrived() and
 * discard() build on next() to clear what has piled up.
 */
#include "ReplyStream.h"

#include <QAbstractSocket>
#include <QElapsedTimer>

ReplyReader ReplyStream::next(QAbstractSocket &socket, int timeoutMs, const StopCheck &stopped)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        m_current.readFromSocket(&socket);
        if (m_current.state() != ReplyReader::Waiting) {
            ReplyReader ended = m_current;
            m_ended += ended.bytesTaken();
            m_current = ReplyReader();
            return ended;
        }
        // The wait gets only what is left of timeoutMs, clamped to 0; a false return hands back
        // the unfinished reply, which also stays in m_current for the next call.
        if (!ReplyReader::waitForData(socket, int(qMax<qint64>(0, timeoutMs - clock.elapsed())), stopped))
            return m_current;
    }
}

void ReplyStream::dropArrived(QAbstractSocket &socket, qint64 budgetBytes,
                              const std::function<void(const ReplyReader &)> &dropped)
{
    const qint64 start = bytesTaken();
    // The budget is checked before each read, so one reply is read even with budget 0: with a
    // 200-byte reply, 200 > 0 ends the loop and the rest is discarded.
    while (bytesTaken() - start <= budgetBytes) {
        const ReplyReader reply = next(socket, 0);
        // A reply begun but not ended returns without discarding, so its remainder is read on
        // later.
        if (reply.state() == ReplyReader::Waiting)
            return;
        if (dropped)
            dropped(reply);
        if (reply.isAborted())
            break;
    }
    discard(socket);
}

void ReplyStream::discard(QAbstractSocket &socket)
{
    // The bytes of the reply begun and those drained still count in bytesTaken(), which keeps it
    // growing across a discard.
    m_ended += m_current.bytesTaken() + ReplyReader::drainSocket(socket);
    m_current = ReplyReader();
}
