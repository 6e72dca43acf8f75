#pragma once

#include "InputChannelOptions.h"

#include <QByteArray>
#include <QRandomGenerator>

// The messages of a control flood, in order: the same stream on every run.
class ControlFloodStream
{
public:
    static constexpr int MessageBytes = 8;

    explicit ControlFloodStream(InputChannelOptions::ControlFlood::Kind kind);

    // The next bytes/MessageBytes messages (bytes is a whole number of them).
    QByteArray next(int bytes);

private:
    void append(QByteArray &out);

    InputChannelOptions::ControlFlood::Kind m_kind;
    QRandomGenerator m_random;
};
