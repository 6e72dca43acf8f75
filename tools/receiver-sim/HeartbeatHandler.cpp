/*
 * Serves the heartbeat channel. received() feeds bytes to an RTSP request parser, handle() records
 * each complete request and builds its reply, and ReplyQueue sends the reply after the configured
 * delay, trickled when asked. The beat counter is shared by all connections, while m_seen and the
 * flip order belong to this connection. A request the parser cannot read ends the connection after
 * the unread bytes are recorded.
 */
#include "HeartbeatHandler.h"

#include "InputChannelOptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>

HeartbeatHandler::HeartbeatHandler(QTcpSocket *socket, int connection, Recorder &recorder,
                                   const InputChannelOptions &options, std::shared_ptr<int> beats)
    : ChannelHandler(socket, QStringLiteral("heartbeat"), connection, recorder)
    , m_options(options)
    , m_beats(std::move(beats))
    , m_queue(socket, this)
{
}

void HeartbeatHandler::received(const QByteArray &bytes)
{
    m_parser.feed(bytes);
    RtspRequest request;
    // The loop answers each of several requests that arrive in one read.
    while (m_parser.next(&request))
        handle(request);
    if (m_parser.broken()) {
        record(QStringLiteral("bad-request"), {{QStringLiteral("pending"), QString::fromLatin1(m_parser.pending().left(256).toHex())}});
        closeFromHere();
    }
}

void HeartbeatHandler::handle(const RtspRequest &request)
{
    const int beat = ++*m_beats;
    ++m_seen;
    QJsonArray headers;
    for (const auto &h : request.headers)
        headers.append(QJsonArray{h.first, h.second});
    bool numeric = false;
    // The status is recorded as null when the Status header is missing or is not a number.
    const int status = request.header(QStringLiteral("Status")).toInt(&numeric);
    record(QStringLiteral("request"), {{QStringLiteral("raw"), QString::fromLatin1(request.raw.toHex())},
                                       {QStringLiteral("requestLine"), request.requestLine},
                                       {QStringLiteral("headers"), headers},
                                       {QStringLiteral("cseq"), request.header(QStringLiteral("CSeq")).toInt()},
                                       {QStringLiteral("status"), numeric ? QJsonValue(status) : QJsonValue()},
                                       {QStringLiteral("beat"), beat}});

    // A negative heartbeatAnswers answers every request. With 2, this connection's third request
    // and every later one is recorded as no-reply.
    if (m_options.heartbeatAnswers >= 0 && m_seen > m_options.heartbeatAnswers) {
        record(QStringLiteral("no-reply"), {{QStringLiteral("beat"), beat}});
        return;
    }
    QByteArray body;
    // The command goes only with the reply to beat number heartbeatCommandAfter, counted over all
    // connections.
    if (!m_options.heartbeatCommand.isUndefined() && beat == m_options.heartbeatCommandAfter)
        body = commandBody(m_options.heartbeatCommand);
    bool hasCSeq = false;
    // CSeq is echoed only when the request carries one; otherwise answer() leaves the header out.
    const QByteArray cseq = request.header(QStringLiteral("CSeq"), &hasCSeq).toUtf8();
    int lastCommand = 0;
    const QByteArray reply = m_options.heartbeatFlip > 0 ? flipAnswer(hasCSeq ? &cseq : nullptr, &lastCommand)
                                                          : answer(hasCSeq ? &cseq : nullptr, body);
    QJsonObject fields{{QStringLiteral("beat"), beat}, {QStringLiteral("body"), QString::fromUtf8(body)}};
    if (m_options.heartbeatFlip > 0) {
        fields.insert(QStringLiteral("replies"), m_options.heartbeatFlip);
        fields.insert(QStringLiteral("lastCommand"), lastCommand);
    }
    auto done = [this, fields] { record(QStringLiteral("reply"), fields); };
    // done goes to the queue together with the reply, so the "reply" record is made by the queue
    // and not here.
    if (m_options.heartbeatTrickleMs > 0)
        m_queue.addTrickled(reply, m_options.heartbeatReplyDelayMs, m_options.heartbeatTrickleMs, done);
    else
        m_queue.add(reply, m_options.heartbeatReplyDelayMs, done);
}

QByteArray HeartbeatHandler::commandBody(const QJsonValue &command)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("command"), command}}).toJson(QJsonDocument::Compact);
}

QByteArray HeartbeatHandler::answer(const QByteArray *cseq, const QByteArray &body) const
{
    QByteArray reply = "RTSP/1.0 200 OK\r\n";
    if (cseq)
        reply += "CSeq: " + *cseq + "\r\n";
    // For example, with 2 junk lines, no CSeq and an empty body, the reply is the status line, two
    // "x" lines, "Content-Length: 0" and a blank line.
    reply += QByteArray("x\r\n").repeated(m_options.heartbeatJunkLines);
    return reply + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray HeartbeatHandler::flipAnswer(const QByteArray *cseq, int *lastCommand)
{
    const QByteArray start = answer(cseq, commandBody(StartCommand));
    const QByteArray stop = answer(cseq, commandBody(StopCommand));
    QByteArray replies;
    replies.reserve(qMax(start.size(), stop.size()) * m_options.heartbeatFlip);
    for (int i = 0; i < m_options.heartbeatFlip; ++i) {
        // With a flip of 3, the first call gives start, stop, start and the next gives stop,
        // start, stop, because the starting command flips after each call.
        const bool isStart = (i % 2 == 0) == m_flipStartsWithStart;
        replies += isStart ? start : stop;
        *lastCommand = isStart ? StartCommand : StopCommand;
    }
    m_flipStartsWithStart = !m_flipStartsWithStart;
    return replies;
}
