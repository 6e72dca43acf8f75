/*
 * Receives one connection's video stream. received cuts it into 128-byte headers and their
 * payloads, takeHeader parses and checks each header, and handlePacket feeds configuration and
 * frame payloads to the H.264 decoder. One record per packet holds its timing, size and sampled
 * colours. A parsed header waits in m_header across calls until its payload is complete. An
 * oversized length drops the connection, after which all input is ignored. Every connection of one
 * server reports to the same optional monitor.
 */
#include "VideoHandler.h"

#include "ChannelServer.h"
#include "H264Decoder.h"
#include "VideoMonitor.h"
#include "VideoOptions.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QJsonArray>
#include <QTimer>
#include <QtEndian>

#include <ctime>

namespace {

constexpr quint16 TypeConfig = 256;
constexpr quint16 TypeFrame = 257;

// CLOCK_MONOTONIC in milliseconds, folded like the client's 32-bit tick count.
double monotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const quint64 ms = quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u;
    return double(quint32(ms)) + double(ts.tv_nsec % 1000000) / 1e6;
}

// Seconds in the high word, the part of a second as a 32-bit fraction.
double timestampMs(quint64 timestamp)
{
    // For example, a high word of 2 and a low word of 0x80000000 give 2000 + 500 = 2500 ms.
    return double(timestamp >> 32) * 1000.0 + double(timestamp & 0xffffffffu) * 1000.0 / 4294967296.0;
}

// Both sides count in the same folded milliseconds; the difference is small.
double elapsedSince(double stampMs, double nowMs)
{
    // A difference far below zero means the counter wrapped between the two readings. Stamp
    // 4294967290 and now 3 give -4294967287, and adding 2^32 gives 9 ms.
    double d = nowMs - stampMs;
    if (d < -2147483648.0)
        d += 4294967296.0;
    return d;
}

bool allZero(const QByteArray &bytes, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (bytes.at(i) != 0)
            return false;
    }
    return true;
}

QString rgbText(QRgb rgb)
{
    // Alpha is masked off and the rest is printed as six upper-case hex digits, so 0xFF12AB03
    // gives "12AB03".
    return QStringLiteral("%1").arg(rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace

VideoHandler::VideoHandler(QTcpSocket *socket, int connection, Recorder &recorder, const VideoOptions &options,
                           VideoMonitor *monitor)
    : ChannelHandler(socket, QStringLiteral("video"), connection, recorder)
    , m_options(options)
    , m_monitor(monitor)
{
}

VideoHandler::~VideoHandler() = default;

ChannelServer *VideoHandler::createServer(Recorder &recorder, const VideoOptions &options, QObject *parent)
{
    VideoMonitor *monitor = options.show ? new VideoMonitor(parent) : nullptr;
    // The lambda keeps references to recorder and options, so both must outlive the server. Every
    // connection gets the same monitor pointer.
    auto handler = [&recorder, &options, monitor](QTcpSocket *socket, int connection) -> ChannelHandler * {
        return new VideoHandler(socket, connection, recorder, options, monitor);
    };
    return new ChannelServer(QStringLiteral("video"), handler, parent);
}

void VideoHandler::received(const QByteArray &bytes)
{
    if (m_dropped)
        return;
    // The stall is scheduled once per connection, at its first data, so stallAfterMs counts from
    // there.
    scheduleStall();
    m_pending.append(bytes);
    // used marks the bytes consumed so far; they are removed in one step after the loop rather
    // than packet by packet.
    int used = 0;
    for (;;) {
        if (!m_haveHeader) {
            if (m_pending.size() - used < HeaderBytes)
                break;
            m_header.raw = m_pending.mid(used, HeaderBytes);
            used += HeaderBytes;
            // Only an oversized length returns false. By then violation has cleared m_pending and
            // closed the connection, so nothing more is parsed.
            if (!takeHeader())
                return;
        }
        // An incomplete payload leaves m_haveHeader set, so the next call skips straight to
        // waiting for the rest of the payload.
        if (m_pending.size() - used < int(m_header.length))
            break;
        const QByteArray payload = m_pending.mid(used, int(m_header.length));
        used += int(m_header.length);
        m_haveHeader = false;
        handlePacket(payload);
        if (m_dropped)
            return;
    }
    m_pending.remove(0, used);
}

void VideoHandler::scheduleStall()
{
    if (m_stallScheduled || m_options.stallMs <= 0)
        return;
    m_stallScheduled = true;
    // Both timers use this handler as their context, so they do not fire after it is destroyed.
    // Reading is held for stallMs and then released, and both moments are recorded on the folded
    // clock.
    QTimer::singleShot(m_options.stallAfterMs, this, [this] {
        record(QStringLiteral("stall"),
               {{QStringLiteral("ms"), m_options.stallMs}, {QStringLiteral("mono"), monotonicMs()}});
        holdReading(true);
        QTimer::singleShot(m_options.stallMs, this, [this] {
            record(QStringLiteral("resume"), {{QStringLiteral("mono"), monotonicMs()}});
            holdReading(false);
        });
    });
}

bool VideoHandler::takeHeader()
{
    const auto *p = reinterpret_cast<const uchar *>(m_header.raw.constData());
    m_header.length = qFromLittleEndian<quint32>(p);
    m_header.type = qFromLittleEndian<quint16>(p + 4);
    // Bytes 0 to 3 hold the length, 4 to 5 the type, 8 to 11 the fraction and 12 to 15 the seconds
    // of the timestamp, all little-endian.
    m_header.timestamp = quint64(qFromLittleEndian<quint32>(p + 12)) << 32 | qFromLittleEndian<quint32>(p + 8);
    if (m_header.length > MaxPayloadBytes) {
        violation(QStringLiteral("payload length %1 over %2").arg(m_header.length).arg(MaxPayloadBytes), true);
        return false;
    }
    // Reserved bytes and unknown types are only recorded. The packet is still read and recorded,
    // but it reaches the decoder only as type 256 or 257.
    if (!allZero(m_header.raw, 6, 8) || !allZero(m_header.raw, 16, HeaderBytes))
        violation(QStringLiteral("reserved header bytes not zero"), false);
    if (m_header.type != TypeConfig && m_header.type != TypeFrame)
        violation(QStringLiteral("unknown payload type %1").arg(m_header.type), false);
    m_haveHeader = true;
    return true;
}

void VideoHandler::handlePacket(const QByteArray &payload)
{
    ++m_packets;
    if (m_monitor)
        m_monitor->packetArrived(HeaderBytes + payload.size());

    QJsonObject fields{{QStringLiteral("seq"), m_packets},
                       {QStringLiteral("type"), m_header.type},
                       {QStringLiteral("length"), double(m_header.length)},
                       {QStringLiteral("ts"), timestampMs(m_header.timestamp)},
                       {QStringLiteral("header"), QString::fromLatin1(m_header.raw.toHex())},
                       {QStringLiteral("head"), QString::fromLatin1(payload.left(8).toHex())}};
    const double arrival = monotonicMs();

    int pictures = 0;
    if (m_header.type == TypeConfig) {
        // A new configuration starts a new stream, possibly of another size.
        m_decoder = std::make_unique<H264Decoder>(payload);
        if (!m_decoder->isOpen()) {
            ++m_decodeErrors;
            fields.insert(QStringLiteral("decodeError"), true);
        }
    } else if (m_header.type == TypeFrame) {
        // Frames that arrive before any configuration go to a decoder opened with an empty
        // configuration instead of being skipped.
        if (!m_decoder)
            m_decoder = std::make_unique<H264Decoder>(QByteArray());
        pictures = m_decoder->decode(payload);
        // A negative result counts as a decode error, and the packet then reports zero pictures.
        if (pictures < 0) {
            ++m_decodeErrors;
            fields.insert(QStringLiteral("decodeError"), true);
            pictures = 0;
        }
    }
    const double decoded = monotonicMs();
    m_pictures += pictures;
    fields.insert(QStringLiteral("arrival"), arrival);
    fields.insert(QStringLiteral("mono"), decoded);
    // Latency runs from the header timestamp to the end of decoding, not to arrival.
    fields.insert(QStringLiteral("latency"), elapsedSince(timestampMs(m_header.timestamp), decoded));
    fields.insert(QStringLiteral("frames"), pictures);
    fields.insert(QStringLiteral("decoded"), m_pictures);
    if (pictures > 0) {
        const QSize size = m_decoder->pictureSize();
        fields.insert(QStringLiteral("width"), size.width());
        fields.insert(QStringLiteral("height"), size.height());
        if (!m_options.samplePoints.isEmpty()) {
            QJsonArray colours;
            for (const QPoint &p : m_options.samplePoints) {
                const std::optional<QRgb> rgb = m_decoder->rgbAt(p);
                // A point for which rgbAt gives nothing is recorded as null, keeping the array
                // aligned with samplePoints.
                colours.append(rgb ? QJsonValue(rgbText(*rgb)) : QJsonValue());
            }
            fields.insert(QStringLiteral("rgb"), colours);
        }
        if (m_monitor)
            m_monitor->pictureDecoded(*m_decoder->picture(), elapsedSince(timestampMs(m_header.timestamp), decoded));
    }
    record(QStringLiteral("packet"), fields);
}

void VideoHandler::violation(const QString &reason, bool drop)
{
    ++m_violations;
    record(QStringLiteral("violation"), {{QStringLiteral("reason"), reason},
                                         {QStringLiteral("header"), QString::fromLatin1(m_header.raw.toHex())},
                                         {QStringLiteral("drop"), drop}});
    // Non-fatal violations stop here. A drop also discards the buffered bytes and closes the
    // connection, and m_dropped then makes received ignore anything still arriving.
    if (!drop)
        return;
    m_dropped = true;
    m_pending.clear();
    closeFromHere();
}

QJsonObject VideoHandler::closingFields() const
{
    // These totals cover the whole connection, including packets that had decode errors.
    return {{QStringLiteral("packets"), m_packets},
            {QStringLiteral("pictures"), m_pictures},
            {QStringLiteral("decodeErrors"), m_decodeErrors},
            {QStringLiteral("violations"), m_violations}};
}
