/*
 * Serves canned HTTP answers on a local TCP port for update tests. Each connection's bytes are
 * gathered per socket and split into requests at the blank line plus any Content-Length body.
 * Every request is logged and, unless the service is silent, answered from the resource set for
 * its path or with a 404. An answer can honour an open-ended Range header, announce a length other
 * than the body's, leave out Content-Length, close the connection to end the body, or stall a GET
 * once after some bytes until releaseStall sends the rest.
 */
#include "FakeUpdateService.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    default:
        return "Status";
    }
}

// The N of "bytes=N-", -1 when there is none.
qint64 rangeStart(const QByteArray &range)
{
    // Only the open-ended form is read: "bytes=100-" gives 100, while "bytes=0-99", "bytes=-" or a
    // missing header give -1, and the full body is then sent.
    if (!range.startsWith("bytes=") || !range.endsWith('-'))
        return -1;
    bool ok = false;
    const qint64 start = range.mid(6, range.size() - 7).toLongLong(&ok);
    return ok ? start : -1;
}

} // namespace

FakeUpdateService::FakeUpdateService(const QString &address)
    : m_address(address)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeUpdateService::acceptConnections);
    // Port 0 lets the system pick a free port, which url() reads back.
    m_server.listen(QHostAddress(address), 0);
}

// Cuts each socket's connections to this object so its lambdas, which use m_buffers, no longer run
// once the members are gone.
FakeUpdateService::~FakeUpdateService()
{
    // The server deletes its sockets after this object's members are gone.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
        socket->disconnect(this);
}

QUrl FakeUpdateService::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://%1:%2%3").arg(m_address).arg(m_server.serverPort()).arg(path));
}

void FakeUpdateService::setResource(const QString &path, const Resource &resource)
{
    m_resources.insert(path, resource);
    // Replacing a resource arms its one-time stall again.
    m_stallUsed.remove(path);
}

void FakeUpdateService::releaseStall()
{
    // Sends each stalled remainder and forgets all stalls. Later GETs of the same path are not
    // stalled again until setResource is called for it.
    for (const Stalled &stalled : qAsConst(m_stalled)) {
        if (stalled.socket)
            stalled.socket->write(stalled.rest);
    }
    m_stalled.clear();
}

QVector<FakeUpdateService::Request> FakeUpdateService::requestsFor(const QByteArray &method) const
{
    QVector<Request> out;
    for (const Request &request : m_requests) {
        if (request.method == method)
            out.append(request);
    }
    return out;
}

void FakeUpdateService::acceptConnections()
{
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequests(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The buffer is removed with its socket so that a later socket at the same address
            // does not inherit stale bytes.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeUpdateService::readRequests(QTcpSocket *socket)
{
    // operator[] creates an empty buffer on first use, and a partial request stays in it across
    // readyRead calls.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Loops because one read can carry several requests. It returns while the headers or the body
    // are still incomplete, keeping the bytes for the next call.
    for (;;) {
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Lines are split on \n only, and trimming drops each \r.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        Request request;
        request.method = start.value(0);
        request.path = start.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // A missing or unreadable content-length counts as 0. For example, headers ending at index
        // 100 with content-length 5 need 109 bytes before the body at 104 to 108 is taken.
        const int length = request.headers.value("content-length").toInt();
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        m_requests.append(request);
        // In silent mode requests are still recorded but never answered.
        if (!m_silent)
            answer(socket, request);
    }
}

void FakeUpdateService::answer(QTcpSocket *socket, const Request &request)
{
    const QString path = QString::fromLatin1(request.path);
    Resource resource;
    // The lookup uses the request target exactly as sent, query included.
    if (m_resources.contains(path)) {
        resource = m_resources.value(path);
    } else {
        resource.status = 404;
        resource.body = "not here";
        resource.contentType = "text/plain";
    }

    int status = resource.status;
    QByteArray body = resource.body;
    QMap<QByteArray, QByteArray> headers = resource.extraHeaders;
    // Inserted after the extra headers, so these replace extras of the same name; QMap writes all
    // headers sorted by name.
    headers.insert("Content-Type", resource.contentType);
    if (resource.acceptRanges)
        headers.insert("Accept-Ranges", "bytes");
    const qint64 from = rangeStart(request.headers.value("range"));
    // Ranges apply only to 200 resources that honour them. From 4 on a 10-byte body gives 206,
    // "bytes 4-9/10" and the last 6 bytes; from 10 or more gives 416 with no body.
    if (status == 200 && from >= 0 && resource.honourRange) {
        if (from >= body.size()) {
            status = 416;
            headers.insert("Content-Range", "bytes */" + QByteArray::number(body.size()));
            body.clear();
        } else {
            status = 206;
            headers.insert("Content-Range", "bytes " + QByteArray::number(from) + "-"
                                                + QByteArray::number(body.size() - 1) + "/"
                                                + QByteArray::number(body.size()));
            body = body.mid(int(from));
        }
    }
    // An announced length takes the place of the real size, even after a range has cut the body.
    const qint64 length = resource.announcedLength >= 0 ? resource.announcedLength : body.size();
    // headUnsized drops Content-Length for HEAD alone, while unsized drops it for every method.
    const bool sized = !resource.unsized && !(request.method == "HEAD" && resource.headUnsized);
    // Without a size, or with a body shorter than the size, only the end of
    // the connection ends the body.
    const bool closeAfter = request.method != "HEAD" && (resource.unsized || length > body.size());
    if (sized)
        headers.insert("Content-Length", QByteArray::number(length));
    headers.insert("Connection", closeAfter ? "close" : "keep-alive");

    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " " + reason(status) + "\r\n";
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        head += it.key() + ": " + it.value() + "\r\n";
    head += "\r\n";
    // HEAD gets the headers only and is never stalled or closed.
    if (request.method == "HEAD") {
        socket->write(head);
        return;
    }
    // The first GET of a stalled path sends the headers and stallAfter body bytes and keeps the
    // rest for releaseStall; for example, stallAfter 3 on a 10-byte body sends 3 bytes and keeps
    // 7.
    if (request.method == "GET" && resource.stallAfter >= 0 && !m_stallUsed.value(path)) {
        m_stallUsed.insert(path, true);
        socket->write(head + body.left(resource.stallAfter));
        m_stalled.append({socket, body.mid(resource.stallAfter)});
        return;
    }
    socket->write(head + body);
    // disconnectFromHost lets pending writes go out before closing, so the client reads the whole
    // body and then sees its end.
    if (closeAfter)
        socket->disconnectFromHost();
}
