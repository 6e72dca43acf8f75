/*
 * Keeps a short list of request numbers whose waits ended unanswered, and a flag for replies that
 * answered no request. dropped sorts a reply read between requests into one or the other.
 */
#include "SessionReplyBook.h"

#include "ReplyReader.h"

#include <limits>

void SessionReplyBook::waitEnded(int cseq)
{
    if (m_waiting.contains(cseq))
        return;
    // At most MaxWaiting numbers are kept, so a ninth drops the oldest.
    if (m_waiting.size() >= MaxWaiting)
        m_waiting.removeFirst();
    m_waiting.append(cseq);
}

bool SessionReplyBook::takeLate(qint64 cseq)
{
    if (cseq < 0 || cseq > std::numeric_limits<int>::max())
        return false;
    const int at = m_waiting.indexOf(int(cseq));
    if (at < 0)
        return false;
    m_waiting.remove(at);
    return true;
}

void SessionReplyBook::dropped(const ReplyReader &reply)
{
    if (!reply.isComplete())
        return;
    bool numeric = false;
    const qint64 named = reply.header("CSeq").trimmed().toLongLong(&numeric);
    // Without a number it tells nothing of how the receiver numbers.
    if (numeric && !takeLate(named))
        strayReply();
}
