#pragma once

#include "ReplyReader.h"
#include "ReplyStream.h"

class QAbstractSocket;

// The heartbeat replies of one connection, taken exchange by exchange: the
// replies that came after their wait and those of the exchange itself, of
// which only the last command counts.
class HeartbeatReplies
{
public:
    // Past this much read in one exchange the replies are a flood: the rest
    // is dropped.
    static constexpr qint64 ExchangeBudgetBytes = 128 * 1024;

    // Starts an exchange: the replies it takes share one budget.
    void beginExchange() { m_budgetEnd = m_replies.bytesTaken() + ExchangeBudgetBytes; }

    // Takes replies off the socket and returns the last command among them,
    // or `command` when they carry none. Waits up to waitMs, only until a
    // reply begun by this call has ended; then, and with 0, takes only what
    // has arrived.
    int take(QAbstractSocket &socket, int waitMs, int command, const StopCheck &stopped);

    qint64 bytesTaken() const { return m_replies.bytesTaken(); }

private:
    ReplyStream m_replies;
    qint64 m_budgetEnd = 0;
};
