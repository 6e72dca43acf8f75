/*
 * Receives the client's audio datagrams on one UDP socket and turns each into a "datagram" record
 * on the "audio" channel. The record holds the size, arrival time, header check, sequence gap,
 * time stamp, decoded sample count and loudness. Decoded mono samples pile up in m_pending. Each
 * time a full ToneAnalyser block is there, its dominant frequency and RMS go into a "tone" record
 * and the block is dropped; any remainder waits for the next datagram. listen refuses to bind when
 * the decoder did not open.
 */
#include "AudioReceiver.h"

#include "Clock.h"
#include "Recorder.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>

#include <cmath>

namespace {
constexpr int HeaderSize = 12;
const QString Channel = QStringLiteral("audio");

bool headerValid(const QByteArray &datagram)
{
    const auto *b = reinterpret_cast<const unsigned char *>(datagram.constData());
    // Checks the fixed byte values of the 12-byte header; bytes 2 to 7, which carry the sequence
    // and stamp, may hold anything.
    return datagram.size() >= HeaderSize && b[0] == 0x80 && b[1] == 0x60 && b[8] == 0x01 && b[9] == 0 && b[10] == 0
        && b[11] == 0;
}

double rms(const float *samples, size_t count)
{
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    // Zero samples give 0 rather than a division by zero.
    return count ? std::sqrt(sum / double(count)) : 0;
}
} // namespace

AudioReceiver::AudioReceiver(Recorder &recorder, QObject *parent)
    : QObject(parent)
    , m_recorder(recorder)
    , m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &AudioReceiver::onReadyRead);
}

bool AudioReceiver::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (!m_decoder.isOpen()) {
        *error = QStringLiteral("no AAC-ELD decoder");
        return false;
    }
    if (m_socket->bind(address, port))
        return true;
    *error = QStringLiteral("audio: cannot bind %1:%2: %3").arg(address.toString()).arg(port).arg(m_socket->errorString());
    return false;
}

void AudioReceiver::onReadyRead()
{
    while (m_socket->hasPendingDatagrams())
        received(m_socket->receiveDatagram().data());
}

void AudioReceiver::received(const QByteArray &datagram)
{
    const quint32 arrival = tickCountMs();
    // The index counts every datagram from 1, short ones included.
    QJsonObject fields{{QStringLiteral("index"), double(++m_datagrams)},
                       {QStringLiteral("size"), datagram.size()},
                       {QStringLiteral("arrival"), double(arrival)}};
    // Too short for a header: recorded with headerOk false, and nothing is decoded.
    if (datagram.size() < HeaderSize) {
        fields.insert(QStringLiteral("headerOk"), false);
        m_recorder.record(Channel, QStringLiteral("datagram"), fields);
        return;
    }
    const auto *b = reinterpret_cast<const uchar *>(datagram.constData());
    const int sequence = qFromBigEndian<quint16>(b + 2);
    const quint32 stamp = qFromBigEndian<quint32>(b + 4);
    // Sequence numbers wrap at 65536; a step back is a late datagram.
    int missing = 0;
    if (m_lastSequence >= 0) {
        // Masking to 16 bits handles the wrap. Last 65535 then 0 gives step 1 and missing 0; last
        // 10 then 13 gives step 3 and missing 2. Last 10 then 8 gives 65534, which counts as late
        // and records -1, as does a repeat.
        const int step = (sequence - m_lastSequence) & 0xFFFF;
        missing = step == 0 || step >= 0x8000 ? -1 : step - 1;
    }
    // Updated even for a late datagram, so the next gap is measured from it.
    m_lastSequence = sequence;

    // Remembered so that the RMS covers only the samples this datagram added.
    const size_t before = m_pending.size();
    const int samples = m_decoder.decode(datagram.mid(HeaderSize), &m_pending);
    // A datagram with a bad header is still decoded and recorded; headerOk only flags it.
    fields.insert(QStringLiteral("headerOk"), headerValid(datagram));
    fields.insert(QStringLiteral("header"), QString::fromLatin1(datagram.left(HeaderSize).toHex()));
    fields.insert(QStringLiteral("seq"), sequence);
    fields.insert(QStringLiteral("stamp"), double(stamp));
    // Reading the unsigned difference as signed gives a small negative value when the stamp is
    // ahead of arrival, rather than one near 2^32.
    fields.insert(QStringLiteral("transitMs"), double(qint32(arrival - stamp)));
    fields.insert(QStringLiteral("missing"), missing);
    fields.insert(QStringLiteral("payload"), datagram.size() - HeaderSize);
    fields.insert(QStringLiteral("samples"), samples);
    if (samples > 0)
        fields.insert(QStringLiteral("rms"), rms(m_pending.data() + before, m_pending.size() - before));
    m_recorder.record(Channel, QStringLiteral("datagram"), fields);

    while (m_pending.size() >= size_t(ToneAnalyser::BlockSamples)) {
        // The recorded seq is that of the datagram that completed the block, not the one that
        // began it.
        const double hz = m_analyser.dominantFrequency(m_pending.data(), AacEldDecoder::SampleRate);
        m_recorder.record(Channel, QStringLiteral("tone"),
                          {{QStringLiteral("dominantHz"), hz},
                           {QStringLiteral("rms"), rms(m_pending.data(), size_t(ToneAnalyser::BlockSamples))},
                           {QStringLiteral("seq"), sequence}});
        m_pending.erase(m_pending.begin(), m_pending.begin() + ToneAnalyser::BlockSamples);
    }
}
