#pragma once

#include <QtGlobal>

class QHostAddress;
class QUdpSocket;

// The 12-byte header in front of every audio datagram: the fixed RTP header
// (version 2, payload type 96, SSRC 1) with multi-byte fields big-endian.
struct AudioDatagramHeader {
    quint16 sequence = 0;
    quint32 timestamp = 0; // milliseconds since boot at sending

    static constexpr int Size = 12;
    void write(unsigned char *out) const;
};

constexpr int AudioDatagramCapacity = 2048;
constexpr int AudioMaxPayload = AudioDatagramCapacity - AudioDatagramHeader::Size;

// Sends one datagram of header and payload, then raises sequence (wrapping).
// A payload beyond AudioMaxPayload is refused: nothing is sent and the
// sequence number is not used. Returns false when nothing was sent.
bool sendAudio(QUdpSocket &socket, const QHostAddress &address, quint16 port, quint16 &sequence,
               const unsigned char *payload, int length);
