#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

// What the simulated receiver says on its heartbeat, command and control
// ports, and where it listens for pointer datagrams.
class InputChannelOptions
{
public:
    // One step of the control script: wait, then write the bytes (if any).
    struct ControlStep
    {
        int waitMs = 0;
        QByteArray bytes;
    };

    // A stream the control channel sends as fast as TCP takes it.
    struct ControlFlood
    {
        enum Kind { None, Wheel, Random };
        Kind kind = None;
        int messages = 0;
    };
    static constexpr int MaxFloodMessages = 10 * 1000 * 1000;
    static constexpr qint64 MaxCommandFloodBytes = 1000 * 1000 * 1000;

    static bool accepts(const QString &option);
    // False when the value is bad.
    bool take(const QString &option, const QString &value);
    static QString help();

    // Heartbeat: the reply to heartbeat number heartbeatCommandAfter (counted
    // over all connections, from 1) carries {"command": heartbeatCommand}.
    QJsonValue heartbeatCommand = QJsonValue::Undefined;
    int heartbeatCommandAfter = 1;
    // Heartbeats answered per connection before going silent; -1 for all.
    int heartbeatAnswers = -1;
    // Every heartbeat reply goes out this late.
    int heartbeatReplyDelayMs = 0;
    // When above 0: every heartbeat reply goes out one byte at a time, this
    // many ms apart (after the delay above).
    int heartbeatTrickleMs = 0;
    // When above 0: every heartbeat answer is this many complete replies,
    // their commands flipping between start and stop; successive answers
    // begin with alternate commands, so each ends on the other one.
    int heartbeatFlip = 0;
    // Header lines without a colon ("x" CR LF) in every heartbeat answer.
    int heartbeatJunkLines = 0;
    static constexpr int MaxHeartbeatFlip = 100 * 1000;
    static constexpr int MaxHeartbeatJunkLines = 1000 * 1000;

    // Command channel: text sent mirrorCommandAfterMs after each connect.
    QString mirrorCommand;
    int mirrorCommandAfterMs = 0;

    // Command channel: this many bytes of text without a newline after each
    // connect; 0 for none.
    qint64 commandFloodBytes = 0;

    // Control channel: written to each connection, in order.
    QList<ControlStep> controlScript;
    // ...and this, after the script's steps are written.
    ControlFlood controlFlood;

    // Pointer datagrams are recorded from this UDP port; 0 for none.
    quint16 pointerPort = 51050;

private:
    bool takeScript(const QString &value);
    bool takeControlFlood(const QString &value);
};
