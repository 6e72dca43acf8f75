#include "ControlFloodStream.h"

namespace {
// Type 5, action 8 (wheel forward) at the frame's centre, 0xFFFF steps.
const char Wheel[ControlFloodStream::MessageBytes] = {0x05, 0x08, 0x03, char(0xC0), 0x02, 0x1C, char(0xFF), char(0xFF)};
constexpr quint32 Seed = 20201216;
} // namespace

ControlFloodStream::ControlFloodStream(InputChannelOptions::ControlFlood::Kind kind)
    : m_kind(kind)
    , m_random(Seed)
{
}

QByteArray ControlFloodStream::next(int bytes)
{
    QByteArray out;
    out.reserve(bytes);
    for (int i = 0; i < bytes / MessageBytes; ++i)
        append(out);
    return out;
}

void ControlFloodStream::append(QByteArray &out)
{
    if (m_kind == InputChannelOptions::ControlFlood::Wheel) {
        out.append(Wheel, MessageBytes);
        return;
    }
    // Mostly the types the client handles (2 to 6), some it drops (7).
    out.append(char(2 + m_random.bounded(6)));
    for (int i = 1; i < MessageBytes; ++i)
        out.append(char(m_random.bounded(256)));
}
