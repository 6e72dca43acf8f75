#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpServer>

// A log service on loopback: takes HTTP POSTs, keeps each request's head and
// multipart parts, and answers every one with a fixed body.
class UploadEndpoint : public QObject
{
public:
    struct Part
    {
        QByteArray disposition;
        QList<QByteArray> headerNames;
        QByteArray body;
    };
    struct Request
    {
        QByteArray requestLine;
        QList<Part> parts;
    };

    explicit UploadEndpoint(const QByteArray &answer);
    QString hostAndPort() const;

    QList<Request> requests;

private:
    void serve(class QTcpSocket *socket);
    static QList<Part> parts(const QByteArray &contentType, const QByteArray &body);

    QTcpServer m_server;
    QByteArray m_answer;
};
