/*
 * Builds one audio datagram in a stack buffer and sends it over UDP. AudioDatagramHeader::write
 * fills the 12-byte header, and sendAudio checks the length, stamps the caller's sequence and a
 * tick-count timestamp, then copies the payload behind the header.
 */
#include "AudioDatagram.h"

#include "Clock.h"
#include "QsLog.h"

#include <QUdpSocket>
#include <QtEndian>

#include <cstring>

void AudioDatagramHeader::write(unsigned char *out) const
{
    out[0] = 0x80;
    out[1] = 0x60;
    // The sequence fills bytes 2–3 and the timestamp bytes 4–7, so out must hold at least Size
    // bytes.
    qToBigEndian(sequence, out + 2);
    qToBigEndian(timestamp, out + 4);
    out[8] = 0x01;
    out[9] = 0x00;
    out[10] = 0x00;
    out[11] = 0x00;
}

bool sendAudio(QUdpSocket &socket, const QHostAddress &address, quint16 port, quint16 &sequence,
               const unsigned char *payload, int length)
{
    if (length <= 0 || length > AudioMaxPayload) {
        QLOG_WARN() << "Audio payload of" << length << "bytes not sent";
        return false;
    }
    // The check above keeps length plus header within this buffer: a 2036-byte payload gives a
    // full 2048-byte datagram.
    unsigned char datagram[AudioDatagramCapacity] = {};
    AudioDatagramHeader header;
    header.sequence = sequence++;
    header.timestamp = tickCountMs();
    header.write(datagram);
    std::memcpy(datagram + AudioDatagramHeader::Size, payload, size_t(length));
    // A failed send is not retried: the next frame is due in 11 ms.
    return socket.writeDatagram(reinterpret_cast<const char *>(datagram), length + AudioDatagramHeader::Size, address,
                                port)
        >= 0;
}
