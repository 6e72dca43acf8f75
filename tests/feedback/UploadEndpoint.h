#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QTcpServer>

// A log service on loopback: takes HTTP POSTs, keeps each request's head and
// multipart parts, and answers every one with a fixed body. In slow-read
// mode it takes in only a little of each upload at a time, so the client's
// upload stays under way for as long as a test needs.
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
    // Reads at most bytesPerTick of a connection every tickMs.
    void setSlowRead(int bytesPerTick, int tickMs);

    QList<Request> requests;

private:
    void serve(class QTcpSocket *socket);
    // Takes the request from buffer once it is complete; true then.
    bool answerWhenComplete(class QTcpSocket *socket, QByteArray &buffer);
    static QList<Part> parts(const QByteArray &contentType, const QByteArray &body);

    QTcpServer m_server;
    QByteArray m_answer;
    int m_bytesPerTick = 0;
    int m_tickMs = 0;
};
