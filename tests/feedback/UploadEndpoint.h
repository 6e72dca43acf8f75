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
    // Answers with a body of 1 GiB, written as fast as the client reads it
    // (at most 256 MiB of it before the service gives up).
    void setEndlessAnswer() { m_endless = true; }
    qint64 answerBytesSent() const { return m_answerBytesSent; }

    QList<Request> requests;

private:
    void serve(class QTcpSocket *socket);
    // Takes the request from buffer once it is complete; true then.
    bool answerWhenComplete(class QTcpSocket *socket, QByteArray &buffer);
    void answerEndlessly(class QTcpSocket *socket);
    static QList<Part> parts(const QByteArray &contentType, const QByteArray &body);

    QTcpServer m_server;
    QByteArray m_answer;
    int m_bytesPerTick = 0;
    int m_tickMs = 0;
    bool m_endless = false;
    qint64 m_answerBytesSent = 0;
};
