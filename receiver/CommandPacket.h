#pragma once

#include <QByteArray>

// The 50-byte UDP command the receiver understands on its discovery port:
// big-endian type, zeros, the text length, zeros, then up to 30 ASCII bytes.
class CommandPacket
{
public:
    static constexpr int Size = 50;
    static constexpr int TextOffset = 20;
    static constexpr int MaxTextLength = Size - TextOffset;

    static constexpr quint32 DiscoveryType = 0;
    static constexpr quint32 ScreenCaptureType = 26;

    // Text longer than MaxTextLength is cut to fit.
    CommandPacket(quint32 type, const QByteArray &text);

    // The discovery probe: type 0 with the device model identifier.
    static CommandPacket discoveryProbe();
    // The preview's picture request.
    static CommandPacket screenCaptureRequest();

    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};
