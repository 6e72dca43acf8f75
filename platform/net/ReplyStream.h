#pragma once

#include "ReplyReader.h"

#include <functional>

class QAbstractSocket;

// The replies of one connection, one after another. A reply that a wait
// leaves unfinished is kept and read on by the next call, so that its
// remainder is never taken for the start of another reply.
class ReplyStream
{
public:
    // Reads on until a reply ends (complete or aborted), timeoutMs pass, the
    // socket closes or stopped() says so. A reply that has not ended by then
    // comes back waiting and stays here for the next call; with 0 only what
    // has arrived is read.
    ReplyReader next(QAbstractSocket &socket, int timeoutMs, const StopCheck &stopped = {});

    // Reads and drops the replies that have arrived by now, without waiting;
    // a reply begun and not ended stays. An unreadable reply, or more than
    // budgetBytes of them, and the rest is discarded. Each reply read, also
    // an unreadable one, is shown to dropped first when given.
    void dropArrived(QAbstractSocket &socket, qint64 budgetBytes,
                     const std::function<void(const ReplyReader &)> &dropped = {});

    // A reply has begun and not ended: the next call reads on in it, so what
    // it ends is late for whatever waited for it before.
    bool midReply() const { return m_current.hasBegun(); }

    // Bytes taken off the socket so far; two readings bound one exchange.
    qint64 bytesTaken() const { return m_ended + m_current.bytesTaken(); }

    // Drops every byte the socket holds or has received by now and the reply
    // begun, if any: after that the stream no longer knows where replies
    // begin, which the next reply's first line shows.
    void discard(QAbstractSocket &socket);

private:
    ReplyReader m_current;
    qint64 m_ended = 0;
};
