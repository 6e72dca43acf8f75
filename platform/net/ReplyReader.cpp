#include "ReplyReader.h"

#include "LogRateLimit.h"
#include "PeerText.h"
#include "QsLog.h"

#include <QAbstractSocket>
#include <QElapsedTimer>

namespace {

const QByteArray ContentLength("Content-Length");

// A surplus stream from the peer must not keep drainSocket() busy for ever.
const int MaxDrainRounds = 64;

// Lines are looked for in windows this long: peeking all that is there for
// every line would copy a reply of many short lines over and over.
const qint64 LineWindow = 512;

// A peer decides how often these are written: each kind is bounded in rate.
LogRateLimit tooLargeLimit;
LogRateLimit firstLineLimit;
LogRateLimit brokenHeaderLimit;
LogRateLimit contentLengthLimit;

void warnTooLarge()
{
    quint64 skipped = 0;
    if (tooLargeLimit.admit(&skipped))
        QLOG_WARN() << "HttpRequest: expected body is too large" << qUtf8Printable(LogRateLimit::more(skipped));
}

} // namespace

ReplyReader::ReplyReader(int maxSize)
    : m_maxSize(maxSize)
{
}

void ReplyReader::readFromSocket(QIODevice *device)
{
    if (!device)
        return;
    while (m_state == Waiting && device->bytesAvailable() > 0) {
        const qint64 before = device->bytesAvailable();
        if (m_phase == Body)
            readBody(device);
        else
            readLines(device);
        if (device->bytesAvailable() >= before)
            return;
    }
}

void ReplyReader::readLines(QIODevice *device)
{
    // One byte more than the room left is enough to see an overflow.
    const qint64 room = m_maxSize - m_size + 1;
    const QByteArray chunk = device->peek(qMin(qMin(device->bytesAvailable(), room), LineWindow));
    if (chunk.isEmpty())
        return;
    const int newline = chunk.indexOf('\n');
    const int take = newline < 0 ? chunk.size() : newline + 1;
    m_line += device->read(take);
    m_size += take;
    m_taken += take;
    if (m_size > m_maxSize) {
        warnTooLarge();
        abort();
        return;
    }
    if (newline >= 0) {
        QByteArray line;
        line.swap(m_line);
        takeLine(line);
    }
}

void ReplyReader::readBody(QIODevice *device)
{
    const qint64 take = qMin(device->bytesAvailable(), m_expectedBody - m_body.size());
    m_body += device->read(take);
    m_taken += take;
    if (m_body.size() == m_expectedBody) {
        m_phase = Done;
        m_state = Complete;
    }
}

void ReplyReader::takeLine(QByteArray line)
{
    // Lines end in CR LF; a bare LF is taken as well.
    line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    if (m_phase == FirstLine)
        parseFirstLine(line);
    else if (line.isEmpty())
        endOfHeaders();
    else
        parseHeaderLine(line);
}

void ReplyReader::parseFirstLine(const QByteArray &line)
{
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3) {
        quint64 skipped = 0;
        if (firstLineLimit.admit(&skipped))
            QLOG_WARN() << "HttpRequest: received broken HTTP request, invalid first line"
                        << qUtf8Printable(LogRateLimit::more(skipped));
        abort();
        return;
    }
    m_version = parts.at(0);
    m_statusCode = parts.at(1);
    m_reason = parts.at(2);
    m_phase = Headers;
}

void ReplyReader::parseHeaderLine(const QByteArray &line)
{
    const int colon = line.indexOf(':');
    if (colon <= 0) {
        // Counted, and told once for the whole reply.
        if (m_brokenHeaders++ == 0)
            m_firstBrokenHeader = line;
        return;
    }
    m_headers.append(qMakePair(line.left(colon), line.mid(colon + 1).trimmed()));
}

void ReplyReader::reportBrokenHeaders()
{
    if (m_brokenHeaders == 0)
        return;
    quint64 skipped = 0;
    if (brokenHeaderLimit.admit(&skipped))
        QLOG_WARN() << "HttpRequest: received broken HTTP header" << PeerText(m_firstBrokenHeader)
                    << qUtf8Printable(QStringLiteral("(%1 of this reply's header lines without a colon)").arg(m_brokenHeaders))
                    << qUtf8Printable(LogRateLimit::more(skipped));
    m_brokenHeaders = 0;
    m_firstBrokenHeader.clear();
}

void ReplyReader::endOfHeaders()
{
    reportBrokenHeaders();
    qint64 length = 0;
    if (hasHeader(ContentLength)) {
        bool ok = false;
        length = header(ContentLength).toLongLong(&ok);
        if (!ok || length < 0) {
            // Without a usable length the end of the message is unknown.
            quint64 skipped = 0;
            if (contentLengthLimit.admit(&skipped))
                QLOG_WARN() << "HttpRequest: received broken HTTP header, invalid Content-Length"
                            << qUtf8Printable(LogRateLimit::more(skipped));
            abort();
            return;
        }
    }
    if (length > m_maxSize - m_size) {
        warnTooLarge();
        abort();
        return;
    }
    m_expectedBody = length;
    if (length == 0) {
        m_phase = Done;
        m_state = Complete;
    } else {
        m_phase = Body;
    }
}

void ReplyReader::abort()
{
    reportBrokenHeaders();
    m_state = Aborted;
    m_phase = Done;
    m_body.clear();
}

QByteArray ReplyReader::header(const QByteArray &name) const
{
    for (const auto &h : m_headers) {
        if (h.first == name)
            return h.second;
    }
    return QByteArray();
}

bool ReplyReader::hasHeader(const QByteArray &name) const
{
    for (const auto &h : m_headers) {
        if (h.first == name)
            return true;
    }
    return false;
}

QByteArray ReplyReader::body() const
{
    return m_state == Complete ? m_body : QByteArray();
}

bool ReplyReader::waitForData(QAbstractSocket &socket, int timeoutMs, const StopCheck &stopped)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (socket.bytesAvailable() > 0)
            return true;
        if (socket.state() != QAbstractSocket::ConnectedState || (stopped && stopped()))
            return false;
        const qint64 left = timeoutMs - clock.elapsed();
        socket.waitForReadyRead(int(qBound<qint64>(0, left, PollStepMs)));
        if (left <= 0)
            return socket.bytesAvailable() > 0;
    }
}

qint64 ReplyReader::drainSocket(QAbstractSocket &socket)
{
    qint64 dropped = socket.readAll().size();
    // Bytes that reached the system but not yet the socket's buffer count too.
    for (int round = 0; round < MaxDrainRounds && socket.waitForReadyRead(0); ++round)
        dropped += socket.readAll().size();
    return dropped;
}
