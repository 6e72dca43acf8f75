#pragma once

#include <QString>
#include <QStringList>

// The misbehaviours the simulated receiver can show on its session port, so
// that tests can drive the client through its failure paths.
class SessionFaults
{
public:
    // Takes one "--fault" value: NAME, or NAME=N for the faults that count.
    bool add(const QString &text, QString *error);

    // The names given, as given (recorded at start).
    QStringList given() const { return m_given; }

    static QString help();

    bool silent = false;
    bool late = false;
    bool split = false;
    bool twoWordReason = false;
    bool bigBody = false;
    bool noMousePort = false;
    bool dataPortZero = false;
    bool refuse = false;
    bool plistBomb = false;
    bool trickle = false;
    bool cseqAhead = false;
    bool cseqZero = false;
    bool cseqZeroStream = false;
    bool cseqPerConnection = false;
    bool lateRemainder = false;
    bool closeMidReply = false;
    bool closeSession = false;
    // With closeSession: close after this many OPTIONS requests; -1 closes
    // right after the audio SETUP reply instead.
    int closeAfterOptions = -1;
    bool limitOptionsReplies = false;
    // With limitOptionsReplies: how many OPTIONS are still answered.
    int optionsReplies = 0;

    static constexpr int LateReplyMs = 2500;
    static constexpr int SplitGapMs = 300;
    static constexpr int TrickleGapMs = 20;
    static constexpr int PlistBombLevels = 40;
    static constexpr int CSeqAhead = 7;
    // Past the client's 2000 ms reply wait.
    static constexpr int LateRemainderMs = 2500;

private:
    QStringList m_given;
};
