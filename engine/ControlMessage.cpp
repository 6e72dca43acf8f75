/*
 * Builds and parses the fixed 8-byte control records: the factory methods fill the type and action
 * bytes, then write 16-bit fields at offsets 2, 4 and 6 in big- or little-endian order; read and
 * fromBytes turn raw bytes back into a message.
 */
#include "ControlMessage.h"

#include <QIODevice>

ControlMessage ControlMessage::fromBytes(const char *data)
{
    ControlMessage m;
    for (int i = 0; i < Size; ++i)
        m.m_bytes[size_t(i)] = quint8(data[i]);
    return m;
}

std::optional<ControlMessage> ControlMessage::read(QIODevice &device)
{
    char bytes[Size];
    // Checking bytesAvailable first leaves a partial record unread on the device instead of
    // consuming it.
    if (device.bytesAvailable() < Size || device.read(bytes, Size) != Size)
        return std::nullopt;
    return fromBytes(bytes);
}

QByteArray ControlMessage::toBytes() const
{
    return QByteArray(reinterpret_cast<const char *>(m_bytes.data()), Size);
}

void ControlMessage::setU16be(int offset, quint16 v)
{
    m_bytes[size_t(offset)] = quint8(v >> 8);
    m_bytes[size_t(offset) + 1] = quint8(v);
}

void ControlMessage::setU16le(int offset, quint16 v)
{
    m_bytes[size_t(offset)] = quint8(v);
    m_bytes[size_t(offset) + 1] = quint8(v >> 8);
}

ControlMessage ControlMessage::touch(quint8 action, quint16 x, quint16 y)
{
    ControlMessage m;
    // The brace assignment sets bytes 0 and 1 and zeroes the other six.
    m.m_bytes = {Touch, action};
    m.setU16be(2, x);
    m.setU16be(4, y);
    return m;
}

ControlMessage ControlMessage::text(quint16 codeUnit)
{
    ControlMessage m;
    m.m_bytes = {Text};
    m.setU16be(6, codeUnit);
    return m;
}

ControlMessage ControlMessage::key(quint32 keysym, bool pressed)
{
    ControlMessage m;
    m.m_bytes = {Key, quint8(pressed ? 1 : 0)};
    // The 32-bit keysym is split into two big-endian halves at offsets 4 and 6: 0x0000ff0d gives
    // the bytes 00 00 ff 0d, which u32be(4) reads back.
    m.setU16be(4, quint16(keysym >> 16));
    m.setU16be(6, quint16(keysym));
    return m;
}

ControlMessage ControlMessage::mouseBigEndian(quint8 action, quint16 x, quint16 y, quint16 steps)
{
    ControlMessage m;
    m.m_bytes = {MouseBigEndian, action};
    m.setU16be(2, x);
    m.setU16be(4, y);
    m.setU16be(6, steps);
    return m;
}

ControlMessage ControlMessage::mouseLittleEndian(quint8 action, quint16 x, quint16 y, quint16 amount)
{
    ControlMessage m;
    m.m_bytes = {MouseLittleEndian, action};
    m.setU16le(2, x);
    m.setU16le(4, y);
    m.setU16le(6, amount);
    return m;
}
