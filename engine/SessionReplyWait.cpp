/*
 * Waits for the reply to one numbered request on a session connection. run calls read, which takes
 * replies from ReplyStream until judge calls one ours, the byte budget or the time runs out, the
 * stop check fires or the connection drops. A wait that ends unanswered is then entered in the
 * book, so its reply can later be recognised as late. judge uses the book both ways: it consumes
 * late entries and marks strays. Warnings go through five limiters shared by all waits.
 */
#include "SessionReplyWait.h"

#include "LogRateLimit.h"
#include "PeerText.h"
#include "QsLog.h"
#include "ReplyStream.h"
#include "SessionReplyBook.h"

#include <QAbstractSocket>
#include <QElapsedTimer>

namespace {

// Each kind of line is bounded in rate: the receiver decides how often.
LogRateLimit closedLimit;
LogRateLimit runOutLimit;
LogRateLimit skippedLimit;
LogRateLimit otherCSeqLimit;
LogRateLimit lateLimit;

} // namespace

SessionReplyWait::SessionReplyWait(const char *method, int cseq)
    : m_method(method)
    , m_cseq(cseq)
{
}

QByteArray SessionReplyWait::run(ReplyStream &replies, SessionReplyBook &book, QAbstractSocket &socket, int timeoutMs,
                                 const StopCheck &stopped)
{
    const QByteArray own = read(replies, book, socket, timeoutMs, stopped);
    // Any ending without our reply, whether timeout, stop, close or abort, is recorded.
    if (!m_answered)
        book.waitEnded(m_cseq);
    return own;
}

QByteArray SessionReplyWait::read(ReplyStream &replies, SessionReplyBook &book, QAbstractSocket &socket, int timeoutMs,
                                  const StopCheck &stopped)
{
    QElapsedTimer waited;
    waited.start();
    const qint64 start = replies.bytesTaken();
    quint64 untold = 0;
    for (;;) {
        // The budget counts bytes taken since this wait began, so a run of skipped replies cannot
        // keep the wait going without end.
        if (replies.bytesTaken() - start > BudgetBytes)
            return runOut(QStringLiteral("not found in %1 bytes of replies").arg(BudgetBytes));
        // Asked before next: a reply already half read when this wait began belongs to an earlier
        // wait and is dropped once complete.
        const bool late = replies.midReply();
        // The time left is clamped at 0: with a 3000 ms timeout and 3200 ms elapsed, the read gets
        // 0 ms.
        const ReplyReader reply = replies.next(socket, int(qMax<qint64>(0, timeoutMs - waited.elapsed())), stopped);
        if (reply.state() == ReplyReader::Waiting) {
            // A stop returns empty without logging.
            if (stopped && stopped())
                return QByteArray();
            if (socket.state() != QAbstractSocket::ConnectedState) {
                if (closedLimit.admit(&untold))
                    QLOG_WARN() << "Session reply to" << m_method << "CSeq" << m_cseq
                                << "cut off: the receiver closed the connection"
                                << qUtf8Printable(LogRateLimit::more(untold));
                return QByteArray();
            }
            // runOut returns the last skipped reply's body, or empty when none was skipped.
            return runOut(QStringLiteral("not complete within %1 ms").arg(timeoutMs));
        }
        if (late) {
            bool numeric = false;
            const qint64 named = reply.header("CSeq").trimmed().toLongLong(&numeric);
            // Its CSeq leaves the book, so a later reply with the same number is no longer late.
            if (numeric)
                book.takeLate(named);
            if (lateLimit.admit(&untold))
                QLOG_WARN() << "Session reply remainder dropped while waiting for" << m_method << "CSeq"
                            << qUtf8Printable(QStringLiteral("%1: it came after its own wait").arg(m_cseq))
                            << qUtf8Printable(LogRateLimit::more(untold));
            continue;
        }
        // An aborted reply ends the wait with no body.
        if (reply.isAborted()) {
            reportSkipped();
            return QByteArray();
        }
        if (judge(reply, book, socket) == Verdict::Ours) {
            m_answered = true;
            reportSkipped();
            return reply.body();
        }
    }
}

SessionReplyWait::Verdict SessionReplyWait::judge(const ReplyReader &reply, SessionReplyBook &book,
                                                  const QAbstractSocket &socket)
{
    // Only a reply that names an earlier request still waiting is a late one
    // for it; any other reply is taken as ours, as the receiver may number
    // its own way. Replies to no request leave the number the only guide: a
    // lower one is taken for such a reply once one has been seen, or when
    // more has already come behind it (one reply answers one request).
    const QByteArray cseq = reply.header("CSeq").trimmed();
    bool numeric = false;
    const qint64 named = cseq.toLongLong(&numeric);
    // Suppose the wait is for 7 and a reply names 5. If 5 is in the book, the reply is late and
    // skipped. If not, and no stray was seen and nothing more is buffered, it is taken as ours.
    // Otherwise it is marked stray and skipped.
    if (numeric && named < m_cseq) {
        const bool late = book.takeLate(named);
        if (!late && !book.straysSeen() && socket.bytesAvailable() == 0)
            return taken(named);
        if (!late)
            book.strayReply();
        if (m_skipped++ == 0)
            m_firstSkippedCSeq = cseq;
        // Only the last skipped body is kept, for runOut to return.
        m_lastSkippedBody = reply.body();
        return Verdict::Skipped;
    }
    // A higher number is taken as ours, with a warning.
    if (numeric && named != m_cseq)
        return taken(named);
    quint64 untold = 0;
    // A missing CSeq is taken silently; one that is not a number is logged.
    if (!numeric && reply.hasHeader("CSeq") && otherCSeqLimit.admit(&untold))
        QLOG_WARN() << "Session reply with a CSeq that is not a number taken for" << m_method << "CSeq" << m_cseq
                    << PeerText(cseq) << qUtf8Printable(LogRateLimit::more(untold));
    return Verdict::Ours;
}

SessionReplyWait::Verdict SessionReplyWait::taken(qint64 named)
{
    quint64 untold = 0;
    if (otherCSeqLimit.admit(&untold))
        QLOG_WARN() << "Session reply with CSeq" << named << "taken for" << m_method << "CSeq" << m_cseq
                    << qUtf8Printable(LogRateLimit::more(untold));
    return Verdict::Ours;
}

QByteArray SessionReplyWait::runOut(const QString &why)
{
    quint64 untold = 0;
    if (runOutLimit.admit(&untold)) {
        // The second form adds how many lower-numbered replies were skipped and the first one's
        // CSeq.
        if (m_skipped == 0)
            QLOG_WARN() << "Session reply to" << m_method << "CSeq" << m_cseq << qUtf8Printable(why)
                        << qUtf8Printable(LogRateLimit::more(untold));
        else
            QLOG_WARN() << "Session reply to" << m_method << "CSeq" << m_cseq << qUtf8Printable(why + QLatin1Char(';'))
                        << "the last of" << m_skipped << "replies with a lower CSeq taken, the first with CSeq"
                        << PeerText(m_firstSkippedCSeq) << qUtf8Printable(LogRateLimit::more(untold));
    }
    return m_lastSkippedBody;
}

void SessionReplyWait::reportSkipped() const
{
    quint64 untold = 0;
    if (m_skipped > 0 && skippedLimit.admit(&untold))
        QLOG_WARN() << "Session replies with a lower CSeq skipped while waiting for" << m_method << "CSeq"
                    << qUtf8Printable(QStringLiteral("%1:").arg(m_cseq)) << m_skipped << "of them, the first with CSeq"
                    << PeerText(m_firstSkippedCSeq)
                    << qUtf8Printable(LogRateLimit::more(untold));
}
