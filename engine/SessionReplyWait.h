#pragma once

#include "ReplyReader.h"

#include <QByteArray>

class QAbstractSocket;
class ReplyStream;

// One wait for the reply to a numbered session request. Replies that name an
// earlier request are skipped, the remainder of a reply whose own wait has
// ended is dropped, and the wait ends after its time, a budget of bytes, a
// close or a stop. What it met is logged in one line.
class SessionReplyWait
{
public:
    // Past this much read in one wait the replies are a flood: reading stops.
    static constexpr qint64 BudgetBytes = 256 * 1024;

    SessionReplyWait(const char *method, int cseq);

    // The body of the reply. When the wait runs out having skipped replies,
    // the last of them is taken: a receiver may number every reply alike.
    // Empty when none came or the reply was unreadable.
    QByteArray run(ReplyStream &replies, QAbstractSocket &socket, int timeoutMs, const ReplyReader::StopCheck &stopped);

private:
    enum class Verdict { Ours, Skipped };
    Verdict judge(const ReplyReader &reply);
    QByteArray runOut(const QString &why);
    void reportSkipped() const;

    const char *m_method;
    int m_cseq;
    int m_skipped = 0;
    QByteArray m_firstSkippedCSeq;
    QByteArray m_lastSkippedBody;
};
