/*
 * A loopback HTTP service for tests. The constructor listens and hands each accepted socket to
 * serve, which gathers the request bytes either as they arrive or, after setSlowRead, a fixed
 * amount per timer tick. After each read, answerWhenComplete checks whether the head and the
 * Content-Length body are in. Once they are, it appends the request line and the parts split out
 * by parts to the public requests list, then either writes the fixed answer and closes, or streams
 * a long body through answerEndlessly. m_answerBytesSent is one counter shared by all connections
 * and is never reset.
 */
#include "UploadEndpoint.h"

#include <QTcpSocket>
#include <QTimer>

UploadEndpoint::UploadEndpoint(const QByteArray &answer)
    : m_answer(answer)
{
    // Port 0 lets the system choose a free port, which hostAndPort then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection, since one newConnection signal can stand for several.
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

QString UploadEndpoint::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

void UploadEndpoint::setSlowRead(int bytesPerTick, int tickMs)
{
    // serve reads this when a connection arrives, so it must be set before the client connects. A
    // value of zero or less keeps the read-everything path.
    m_bytesPerTick = bytesPerTick;
    m_tickMs = tickMs;
}

void UploadEndpoint::serve(QTcpSocket *socket)
{
    // Shared by the read lambdas so the request can build up across many reads of the same
    // connection.
    auto buffer = std::make_shared<QByteArray>();
    // The socket deletes itself on disconnect, and the tick timer, its child, goes with it.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (m_bytesPerTick <= 0) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            answerWhenComplete(socket, *buffer);
        });
        return;
    }
    // A small buffer here, so the client's sending waits on the reads.
    socket->setReadBufferSize(m_bytesPerTick);
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, m_bytesPerTick);
    auto *tick = new QTimer(socket);
    connect(tick, &QTimer::timeout, this, [this, socket, buffer, tick] {
        *buffer += socket->read(m_bytesPerTick);
        // Once the request is complete the timer stops, and nothing more is read from this socket.
        if (answerWhenComplete(socket, *buffer))
            tick->stop();
    });
    tick->start(m_tickMs);
}

bool UploadEndpoint::answerWhenComplete(QTcpSocket *socket, QByteArray &buffer)
{
    const int headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    // Splitting on '\n' leaves a '\r' on each line, which trimmed removes. The first line is the
    // request line.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    QByteArray contentType;
    int length = 0;
    for (const QByteArray &line : lines) {
        const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
        const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed();
        // Names are matched lower-cased. A missing or unparsable Content-Length counts as a body
        // of 0.
        if (name == "content-length")
            length = value.toInt();
        if (name == "content-type")
            contentType = value;
    }
    // For example, with headEnd 100 and length 500, at least 604 bytes must be buffered, where 4
    // is the blank line's CR LF CR LF.
    if (buffer.size() < headEnd + 4 + length)
        return false;
    // Bytes past the declared length are ignored.
    requests.append({lines.first().trimmed(), parts(contentType, buffer.mid(headEnd + 4, length))});
    if (m_endless) {
        answerEndlessly(socket);
        return true;
    }
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: "
                  + QByteArray::number(m_answer.size()) + "\r\n\r\n" + m_answer);
    // The answer is queued before disconnectFromHost, which sends what is pending before closing.
    socket->disconnectFromHost();
    return true;
}

void UploadEndpoint::answerEndlessly(QTcpSocket *socket)
{
    constexpr qint64 Declared = qint64(1) << 30;
    constexpr qint64 GiveUpAfter = qint64(256) << 20;
    // The real body is only "true". The x chunks that follow are counted, but the head and "true"
    // are not.
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(Declared)
                  + "\r\n\r\ntrue");
    const QByteArray chunk(64 * 1024, 'x');
    auto more = [this, socket, chunk] {
        // At most four 64 KiB chunks (256 KiB) wait in the socket, topped up on each bytesWritten,
        // so writing keeps pace with the client's reading.
        while (socket->bytesToWrite() < 4 * chunk.size() && m_answerBytesSent < GiveUpAfter) {
            socket->write(chunk);
            m_answerBytesSent += chunk.size();
        }
        if (m_answerBytesSent >= GiveUpAfter)
            socket->abort();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

QList<UploadEndpoint::Part> UploadEndpoint::parts(const QByteArray &contentType, const QByteArray &body)
{
    QList<Part> out;
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return out;
    // The boundary is the rest of the Content-Type value after "boundary=". Without one, no parts
    // are returned.
    QByteArray boundary = contentType.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    int from = body.indexOf(delimiter);
    while (from >= 0) {
        from += delimiter.size();
        // "--" right after a delimiter marks the closing delimiter.
        if (body.mid(from, 2) == "--")
            break;
        from += 2; // CR LF
        // A part runs up to the CR LF before the next delimiter. A part with no following
        // delimiter is dropped.
        const int next = body.indexOf("\r\n" + delimiter, from);
        if (next < 0)
            break;
        const QByteArray whole = body.mid(from, next - from);
        const int headEnd = whole.indexOf("\r\n\r\n");
        Part part;
        for (const QByteArray &line : whole.left(headEnd).split('\n')) {
            const QByteArray name = line.left(line.indexOf(':')).trimmed();
            // Header names keep their case and order so tests can compare them exactly. Only the
            // disposition is matched case-insensitively.
            part.headerNames.append(name);
            if (name.toLower() == "content-disposition")
                part.disposition = line.mid(line.indexOf(':') + 1).trimmed();
        }
        part.body = whole.mid(headEnd + 4);
        out.append(part);
        // Points at the next delimiter itself, so the loop's step over delimiter.size() lands just
        // after it.
        from = next + 2;
    }
    return out;
}
