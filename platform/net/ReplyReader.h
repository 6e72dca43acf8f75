#pragma once

#include "StopCheck.h"

#include <QByteArray>
#include <QList>
#include <QPair>

class QAbstractSocket;
class QIODevice;

// Reads one RTSP/HTTP-style reply: a status line of exactly three parts, header
// lines up to the empty line, then the body that Content-Length announces.
// Fed incrementally; it never takes bytes past the end of its message, so
// whatever follows stays on the device for the caller. What it warns of is
// told once per reply (header lines without a colon counted), and each kind
// of warning is bounded in rate, since the peer decides how often it comes.
class ReplyReader
{
public:
    enum State { Waiting, Complete, Aborted };

    static constexpr int DefaultMaxSize = 16000;
    // The longest a wait goes without looking at the stop check.
    static constexpr int PollStepMs = 100;

    explicit ReplyReader(int maxSize = DefaultMaxSize);

    // Takes what the device has available now; never blocks.
    void readFromSocket(QIODevice *device);

    State state() const { return m_state; }
    bool isComplete() const { return m_state == Complete; }
    bool isAborted() const { return m_state == Aborted; }

    // The three parts of the status line.
    QByteArray version() const { return m_version; }
    QByteArray statusCode() const { return m_statusCode; }
    QByteArray reason() const { return m_reason; }

    // The value of the first header whose name is exactly `name`, or empty.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;

    // The body of a complete reply; empty while waiting and after an abort.
    QByteArray body() const;

    // Bytes taken off the device so far.
    qint64 bytesTaken() const { return m_taken; }
    bool hasBegun() const { return m_taken > 0; }

    // Waits until the socket holds bytes to read; false when timeoutMs pass,
    // the socket is no longer connected or stopped() says so first. With 0
    // it looks once at what the system has received.
    static bool waitForData(QAbstractSocket &socket, int timeoutMs, const StopCheck &stopped = {});

    // Drops every byte the socket holds or has received by now, so that a
    // late or surplus reply is not taken for the next one. Returns the count.
    static qint64 drainSocket(QAbstractSocket &socket);

private:
    void readLines(QIODevice *device);
    void readBody(QIODevice *device);
    void takeLine(QByteArray line);
    void parseFirstLine(const QByteArray &line);
    void parseHeaderLine(const QByteArray &line);
    void endOfHeaders();
    void abort();
    void reportBrokenHeaders();

    enum Phase { FirstLine, Headers, Body, Done };

    int m_maxSize;
    State m_state = Waiting;
    Phase m_phase = FirstLine;
    qint64 m_size = 0;
    qint64 m_expectedBody = 0;
    qint64 m_taken = 0;
    // Header lines without a colon: how many, and the first of them.
    int m_brokenHeaders = 0;
    QByteArray m_firstBrokenHeader;
    QByteArray m_line;
    QByteArray m_version;
    QByteArray m_statusCode;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    QByteArray m_body;
};
