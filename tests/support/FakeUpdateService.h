#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>
#include <QVector>

class QTcpSocket;

// The update service and the installer's host in one small HTTP/1.1 server
// on a loopback address: enough of the protocol for QNetworkAccessManager
// (keep-alive, HEAD, Range), with answers the test chooses.
class FakeUpdateService : public QObject
{
    Q_OBJECT

public:
    struct Resource
    {
        QByteArray body;
        int status = 200;
        QByteArray contentType = "application/octet-stream";
        // Announced in every answer.
        bool acceptRanges = false;
        // Answers a Range request with 206 and the rest; otherwise with the
        // whole body.
        bool honourRange = true;
        // The first GET sends only this many body bytes until releaseStall();
        // -1 sends everything.
        int stallAfter = -1;
        // Content-Length of the HEAD and the GET in place of the body's size
        // (-1); a GET whose body falls short then ends with the connection.
        qint64 announcedLength = -1;
        // No answer names a size: the GET's body ends with the connection.
        bool unsized = false;
        // The HEAD names no size, the GET does.
        bool headUnsized = false;
        QMap<QByteArray, QByteArray> extraHeaders;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        // Names in lower case.
        QMap<QByteArray, QByteArray> headers;
        QByteArray body;
    };

    explicit FakeUpdateService(const QString &address);
    ~FakeUpdateService() override;

    bool isListening() const { return m_server.isListening(); }
    QUrl url(const QString &path) const;
    void setResource(const QString &path, const Resource &resource);
    // Accepts connections and reads requests but never answers.
    void setSilent(bool silent) { m_silent = silent; }
    // Sends the rest of every stalled answer.
    void releaseStall();
    int stalledAnswers() const { return m_stalled.size(); }

    QVector<Request> requests() const { return m_requests; }
    QVector<Request> requestsFor(const QByteArray &method) const;

private:
    void acceptConnections();
    void readRequests(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);

    struct Stalled
    {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
    };

    QTcpServer m_server;
    QString m_address;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QString, Resource> m_resources;
    QHash<QString, bool> m_stallUsed;
    QVector<Stalled> m_stalled;
    QVector<Request> m_requests;
    bool m_silent = false;
};
