/*
 * Buffers the session byte stream and cuts complete requests off its front. next finds the blank
 * line that ends the head and splits the head into the request line and headers. It then waits for
 * the Content-Length body and only then removes the whole request from the buffer. Once the buffer
 * grows past MaxHeadBytes without a head end, the parser stays broken and yields nothing more.
 */
#include "RtspRequestParser.h"

namespace {

// Lines are split at CR LF only, so a stray bare LF stays visible in a value.
QList<QByteArray> splitLines(const QByteArray &head)
{
    QList<QByteArray> lines;
    int from = 0;
    // Example: "A\r\nB" gives "A" and "B"; with no CR LF the whole head is one line.
    for (int at = head.indexOf("\r\n"); at >= 0; at = head.indexOf("\r\n", from)) {
        lines.append(head.mid(from, at - from));
        from = at + 2;
    }
    lines.append(head.mid(from));
    return lines;
}

} // namespace

void RtspRequestParser::feed(const QByteArray &bytes)
{
    m_buffer.append(bytes);
}

bool RtspRequestParser::next(RtspRequest *request)
{
    if (m_broken)
        return false;
    const int headEnd = m_buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        m_broken = m_buffer.size() > MaxHeadBytes;
        return false;
    }

    RtspRequest r;
    const QList<QByteArray> lines = splitLines(m_buffer.left(headEnd));
    for (int i = 0; i < lines.size(); ++i) {
        const QString text = QString::fromUtf8(lines.at(i));
        if (i == 0) {
            r.requestLine = text;
            const QStringList parts = text.split(QLatin1Char(' '));
            r.method = parts.value(0);
            r.uri = parts.value(1);
            r.version = parts.value(2);
            continue;
        }
        const int colon = text.indexOf(QLatin1Char(':'));
        if (colon < 0)
            r.headers.append({text, QString()});
        else
            r.headers.append({text.left(colon), text.mid(colon + 1).trimmed()});
    }

    bool hasLength = false;
    const QString lengthText = r.header(QStringLiteral("Content-Length"), &hasLength);
    qlonglong length = 0;
    if (hasLength) {
        length = lengthText.toLongLong(&r.contentLengthValid);
        // A bad, negative or oversized length counts as zero, so any bytes after the head stay in
        // the buffer as the start of the next request.
        if (!r.contentLengthValid || length < 0 || length > MaxBodyBytes) {
            r.contentLengthValid = false;
            length = 0;
        }
    }
    const int total = headEnd + 4 + int(length);
    if (m_buffer.size() < total)
        return false;

    r.raw = m_buffer.left(total);
    r.body = m_buffer.mid(headEnd + 4, int(length));
    m_buffer.remove(0, total);
    *request = r;
    return true;
}
