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
    const int status = request.header(QStringLiteral("Status")).toInt(&numeric);
    record(QStringLiteral("request"), {{QStringLiteral("raw"), QString::fromLatin1(request.raw.toHex())},
                                       {QStringLiteral("requestLine"), request.requestLine},
                                       {QStringLiteral("headers"), headers},
                                       {QStringLiteral("cseq"), request.header(QStringLiteral("CSeq")).toInt()},
                                       {QStringLiteral("status"), numeric ? QJsonValue(status) : QJsonValue()},
                                       {QStringLiteral("beat"), beat}});

    if (m_options.heartbeatAnswers >= 0 && m_seen > m_options.heartbeatAnswers) {
        record(QStringLiteral("no-reply"), {{QStringLiteral("beat"), beat}});
        return;
    }
    QByteArray body;
    if (!m_options.heartbeatCommand.isUndefined() && beat == m_options.heartbeatCommandAfter)
        body = QJsonDocument(QJsonObject{{QStringLiteral("command"), m_options.heartbeatCommand}})
                   .toJson(QJsonDocument::Compact);
    QByteArray reply = "RTSP/1.0 200 OK\r\n";
    bool hasCSeq = false;
    const QString cseq = request.header(QStringLiteral("CSeq"), &hasCSeq);
    if (hasCSeq)
        reply += "CSeq: " + cseq.toUtf8() + "\r\n";
    reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const QJsonObject fields{{QStringLiteral("beat"), beat}, {QStringLiteral("body"), QString::fromUtf8(body)}};
    auto done = [this, fields] { record(QStringLiteral("reply"), fields); };
    if (m_options.heartbeatTrickleMs > 0)
        m_queue.addTrickled(reply, m_options.heartbeatReplyDelayMs, m_options.heartbeatTrickleMs, done);
    else
        m_queue.add(reply, m_options.heartbeatReplyDelayMs, done);
}
