#pragma once

#include <QVector>

class ReplyReader;

// What the replies of one session connection have shown so far, so that a
// wait can tell the reply to the request in flight from a late or a stray
// one: which requests are still waiting for theirs (their own wait ended
// without it), and whether the receiver sends replies to no request.
class SessionReplyBook
{
public:
    // A wait ended without the reply it waited for: one that names its
    // request later is late. The oldest are forgotten past MaxWaiting.
    void waitEnded(int cseq);
    // Whether cseq names a request still waiting; the reply to it ends that.
    bool takeLate(qint64 cseq);

    // A reply came that answers no request.
    void strayReply() { m_strays = true; }
    // Once so, a lower CSeq no longer tells a reply to the request in flight.
    bool straysSeen() const { return m_strays; }

    // A complete reply read and dropped between requests: late or stray.
    void dropped(const ReplyReader &reply);

    static constexpr int MaxWaiting = 8;

private:
    QVector<int> m_waiting;
    bool m_strays = false;
};
