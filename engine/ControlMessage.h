#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <optional>

class QIODevice;

// One 8-byte input record of the control channel. Byte 0 is the type, byte 1
// the action; positions are in a 1920 x 1080 frame.
class ControlMessage
{
public:
    static constexpr int Size = 8;

    enum Type : quint8 { Touch = 2, Text = 3, Key = 4, MouseBigEndian = 5, MouseLittleEndian = 6 };

    ControlMessage() = default;
    // The first Size bytes of data, which must hold at least that many.
    static ControlMessage fromBytes(const char *data);
    QByteArray toBytes() const;
    // The next whole message on the device; nothing while it holds fewer
    // than Size bytes, which then stay there for the next read.
    static std::optional<ControlMessage> read(QIODevice &device);

    static ControlMessage touch(quint8 action, quint16 x, quint16 y);
    static ControlMessage text(quint16 codeUnit);
    static ControlMessage key(quint32 keysym, bool pressed);
    static ControlMessage mouseBigEndian(quint8 action, quint16 x, quint16 y, quint16 steps = 0);
    static ControlMessage mouseLittleEndian(quint8 action, quint16 x, quint16 y, quint16 amount = 0);

    quint8 type() const { return m_bytes[0]; }
    quint8 action() const { return m_bytes[1]; }
    quint16 u16be(int offset) const { return quint16(m_bytes[size_t(offset)] << 8 | m_bytes[size_t(offset) + 1]); }
    quint16 u16le(int offset) const { return quint16(m_bytes[size_t(offset) + 1] << 8 | m_bytes[size_t(offset)]); }
    quint32 u32be(int offset) const { return quint32(u16be(offset)) << 16 | u16be(offset + 2); }

private:
    void setU16be(int offset, quint16 v);
    void setU16le(int offset, quint16 v);

    std::array<quint8, Size> m_bytes{};
};
