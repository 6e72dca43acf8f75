/*
 * Answers UDP discovery probes and screen-capture requests. start() binds a listening socket on
 * the discovery port and a reply socket on the bind address. onReadyRead() records every datagram
 * and matches it byte for byte against the two fixed 50-byte requests. A probe gets the configured
 * replies through send() and, with a name flood, aims the flood at its sender. A capture request
 * gets the next picture from PreviewPictures, sent from the listening socket.
 */
#include "DiscoveryResponder.h"

#include "NameFlood.h"
#include "Recorder.h"

#include <QNetworkDatagram>

namespace {

constexpr int MaxDatagram = 65536;

// The client's probe: type 0, text length 13 at offset 12, the model
// identifier at offset 20, zeros elsewhere; 50 bytes.
QByteArray expectedProbe()
{
    QByteArray probe(50, '\0');
    // Byte 15 is the last byte of the four-byte field at offset 12, so the length is stored
    // big-endian.
    probe[15] = 13;
    probe.replace(20, 13, "Brivano318Lux");
    return probe;
}

QByteArray captureRequest()
{
    QByteArray request(50, '\0');
    // Besides its text and length, byte 3 differs from the probe's, so no datagram can match both
    // requests.
    request[3] = 26;
    request[15] = 12;
    request.replace(20, 12, "getScreenCap");
    return request;
}

QByteArray replyText(const QString &name, const QString &flags)
{
    // A name without colons gives six colon-separated fields, the last being f= followed by the
    // flags exactly as given.
    return (QStringLiteral("castwell-sim:") + name + QStringLiteral(":1:1920:1080:f=") + flags).toUtf8();
}

QString peerText(const QHostAddress &address, quint16 port)
{
    return QStringLiteral("%1:%2").arg(address.toString()).arg(port);
}

} // namespace

DiscoveryResponder::DiscoveryResponder(const DiscoveryOptions &options, Recorder &recorder, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_recorder(recorder)
    , m_pictures(options.previewSize, options.previewFragmentBytes, options.previewDeclaredSize, options.previewScans)
{
    connect(&m_listener, &QUdpSocket::readyRead, this, &DiscoveryResponder::onReadyRead);
    if (options.nameFloodLength > 0)
        m_flood = new NameFlood(options.nameFloodLength, options.nameFloodPerSecond, m_sender, recorder, this);
}

bool DiscoveryResponder::start(const QHostAddress &bindAddress, QString *error)
{
    // Only receivers or a name flood need broadcasts. Preview alone, or a loopback bind address,
    // keeps the listener on the bind address.
    const bool broadcasts = m_options.enabled() && !bindAddress.isLoopback();
    const QHostAddress listenOn = broadcasts ? QHostAddress(QHostAddress::AnyIPv4) : bindAddress;
    const auto mode = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
    if (!m_listener.bind(listenOn, m_options.port, mode)) {
        *error = QStringLiteral("cannot bind discovery on %1:%2: %3")
                     .arg(listenOn.toString())
                     .arg(m_options.port)
                     .arg(m_listener.errorString());
        return false;
    }
    // Port 0 lets the system pick the replies' source port, so replies come from the bind address
    // but not from the discovery port.
    if (!m_sender.bind(bindAddress, 0)) {
        *error = QStringLiteral("cannot bind discovery replies on %1: %2")
                     .arg(bindAddress.toString(), m_sender.errorString());
        return false;
    }
    return true;
}

void DiscoveryResponder::onReadyRead()
{
    // Both requests are built once and compared whole, so a datagram of any other length or
    // content is recorded only as "datagram".
    static const QByteArray probe = expectedProbe();
    static const QByteArray capture = captureRequest();
    while (m_listener.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_listener.receiveDatagram(MaxDatagram);
        // Each match also needs its feature switched on; with discovery off, an exact probe is
        // still recorded as a plain datagram.
        const bool isProbe = m_options.enabled() && datagram.data() == probe;
        const bool isCapture = m_options.previewEnabled() && datagram.data() == capture;
        const QString event = isProbe ? QStringLiteral("probe")
            : isCapture             ? QStringLiteral("capture-request")
                                    : QStringLiteral("datagram");
        m_recorder.record(QStringLiteral("discovery"), event,
                          {{QStringLiteral("from"), peerText(datagram.senderAddress(), quint16(datagram.senderPort()))},
                           {QStringLiteral("to"), datagram.destinationAddress().toString()},
                           {QStringLiteral("size"), datagram.data().size()},
                           {QStringLiteral("raw"), QString::fromLatin1(datagram.data().toHex())}});
        if (isProbe)
            reply(datagram.senderAddress(), quint16(datagram.senderPort()));
        if (isProbe && m_flood)
            m_flood->aimAt(datagram.senderAddress(), quint16(datagram.senderPort()));
        if (isCapture)
            sendPicture(datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

void DiscoveryResponder::sendPicture(const QHostAddress &to, quint16 port)
{
    // Fragments go out from the listening socket, so they come from the port the request reached.
    // The record is written after every fragment has been written.
    const QList<QByteArray> fragments = m_pictures.nextPicture();
    for (const QByteArray &fragment : fragments)
        m_listener.writeDatagram(fragment, to, port);
    m_recorder.record(QStringLiteral("preview"), QStringLiteral("picture"),
                      {{QStringLiteral("to"), peerText(to, port)},
                       {QStringLiteral("number"), m_pictures.count() - 1},
                       {QStringLiteral("colour"), double(PreviewPictures::colour(m_pictures.count() - 1))},
                       {QStringLiteral("bytes"), m_pictures.lastPictureBytes()},
                       {QStringLiteral("fragments"), fragments.size()}});
}

void DiscoveryResponder::reply(const QHostAddress &to, quint16 port)
{
    if (m_options.malformedReplies) {
        // The malformed set goes ahead of the good replies: one with five fields instead of six,
        // an empty datagram, and a reply behind a leading NUL byte.
        send("sim:Five Fields:1:2:f=40", to, port, QStringLiteral("malformed"), QStringLiteral("Five Fields"));
        send(QByteArray(), to, port, QStringLiteral("malformed"), QString());
        send(QByteArray(1, '\0') + "sim:After Nul:1:2:3:f=40", to, port, QStringLiteral("malformed"),
             QStringLiteral("After Nul"));
    }
    for (const DiscoveryOptions::Receiver &r : m_options.receivers)
        send(replyText(r.name, r.flags), to, port, QStringLiteral("reply"), r.name);
}

void DiscoveryResponder::send(const QByteArray &bytes, const QHostAddress &to, quint16 port, const QString &event,
                              const QString &name)
{
    // writeDatagram returns -1 on failure, and that value is recorded as sent, so a failed write
    // still shows in the record.
    const qint64 sent = m_sender.writeDatagram(bytes, to, port);
    m_recorder.record(QStringLiteral("discovery"), event,
                      {{QStringLiteral("to"), peerText(to, port)},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("sent"), double(sent)},
                       {QStringLiteral("raw"), QString::fromLatin1(bytes.toHex())}});
}
