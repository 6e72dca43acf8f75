#pragma once

#include "ReplyReader.h"

#include <QByteArray>

class QAbstractSocket;
class ReplyStream;
class SessionReplyBook;

// One wait for the reply to a numbered session request. A reply that names
// an earlier request still waiting is late and skipped; one with a lower
// CSeq that names no such request is the answer to this one, as a receiver
// may number its replies its own way, unless the receiver sends replies to
// no request (then only the number tells). The remainder of a reply whose
// own wait has ended is dropped, and the wait ends after its time, a budget
// of bytes, a close or a stop. What it met is logged in one line.
class SessionReplyWait
{
public:
    // Past this much read in one wait the replies are a flood: reading stops.
    static constexpr qint64 BudgetBytes = 256 * 1024;

    SessionReplyWait(const char *method, int cseq);

    // The body of the reply. When the wait runs out having skipped replies,
    // the last of them is taken: a receiver may number every reply alike.
    // Empty when none came or the reply was unreadable. book holds what the
    // connection's earlier waits learnt and learns from this one.
    QByteArray run(ReplyStream &replies, SessionReplyBook &book, QAbstractSocket &socket, int timeoutMs,
                   const StopCheck &stopped);

private:
    enum class Verdict { Ours, Skipped };
    QByteArray read(ReplyStream &replies, SessionReplyBook &book, QAbstractSocket &socket, int timeoutMs,
                    const StopCheck &stopped);
    Verdict judge(const ReplyReader &reply, SessionReplyBook &book, const QAbstractSocket &socket);
    // A reply naming another request taken as ours, said in the log.
    Verdict taken(qint64 named);
    QByteArray runOut(const QString &why);
    void reportSkipped() const;

    const char *m_method;
    int m_cseq;
    // The reply to this request came (not one taken when the wait ran out).
    bool m_answered = false;
    int m_skipped = 0;
    QByteArray m_firstSkippedCSeq;
    QByteArray m_lastSkippedBody;
};
