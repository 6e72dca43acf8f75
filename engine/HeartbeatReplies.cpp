/*
 * Reads the heartbeat replies of one exchange off a socket through the reply stream and keeps the
 * last valid command they carry. beginExchange() must come first, since take() stops once the
 * exchange has read the byte budget it sets.
 */
#include "HeartbeatReplies.h"

#include "HeartbeatReply.h"
#include "LogRateLimit.h"
#include "QsLog.h"

#include <QAbstractSocket>
#include <QElapsedTimer>

namespace {
// One limiter at file scope for every HeartbeatReplies object, so flood warnings from all of them
// are rate limited together.
LogRateLimit floodLimit;
} // namespace

int HeartbeatReplies::take(QAbstractSocket &socket, int waitMs, int command, const StopCheck &stopped)
{
    QElapsedTimer waited;
    waited.start();
    bool ownEnded = waitMs <= 0;
    while (m_replies.bytesTaken() < m_budgetEnd) {
        const bool late = m_replies.midReply();
        const int left = ownEnded ? 0 : int(qMax<qint64>(0, waitMs - waited.elapsed()));
        const ReplyReader reply = m_replies.next(socket, left, stopped);
        if (reply.state() == ReplyReader::Waiting)
            return command;
        if (reply.isAborted()) {
            // Where the next reply begins is unknown now.
            m_replies.discard(socket);
            return command;
        }
        if (const int carried = heartbeatCommandForReply(reply.body()))
            command = carried;
        // A reply already under way when it was read belongs to an earlier wait. Once a reply
        // begun by this call ends, later reads take only what has arrived.
        ownEnded = ownEnded || !late;
    }
    quint64 untold = 0;
    if (floodLimit.admit(&untold))
        QLOG_WARN() << "Heartbeat replies over" << ExchangeBudgetBytes << "bytes in one exchange: the rest dropped"
                    << qUtf8Printable(LogRateLimit::more(untold));
    m_replies.discard(socket);
    return command;
}
