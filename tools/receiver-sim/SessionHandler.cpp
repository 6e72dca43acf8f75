/*
 * Turns a session connection's bytes into requests, records each one, and answers through a reply
 * queue that keeps replies in order and applies delays, splits and trickling. handle decides
 * whether a request is answered, withheld or cut, and whether the connection closes after it.
 * SessionReplyBuilder makes the bytes, and each reply is recorded only when its last part is
 * written. With cseq-zero-stream, an extra reply stream starts after the first reply.
 */
#include "SessionHandler.h"

#include "ExtraReplyStream.h"
#include "PlistDecoder.h"
#include "SimulatorOptions.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpSocket>

namespace {

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// An audio SETUP is a SETUP whose decoded body has streams[0].type equal to 96; a missing key
// yields -1 and fails the test.
bool isAudioSetup(const RtspRequest &request, const PlistDecoder &body)
{
    if (request.method != QLatin1String("SETUP") || !body.ok())
        return false;
    const QJsonValue type = body.value()[QLatin1String("streams")][0][QLatin1String("type")];
    return type.toDouble(-1) == 96;
}

// The CSeq as a number, null when missing or not numeric.
QJsonValue cseqValue(const RtspRequest &request)
{
    bool found = false;
    bool numeric = false;
    // Example: "CSeq: 5" gives 5, while "CSeq: five" or no header gives null.
    const int cseq = request.header(QStringLiteral("CSeq"), &found).toInt(&numeric);
    return found && numeric ? QJsonValue(cseq) : QJsonValue();
}

} // namespace

SessionHandler::SessionHandler(QTcpSocket *socket, int connection, Recorder &recorder,
                               const SimulatorOptions &options, bool faulty)
    : ChannelHandler(socket, QStringLiteral("session"), connection, recorder)
    , m_options(options)
    , m_faulty(faulty)
    , m_replies(options, faulty)
    , m_queue(socket, this)
{
    // Created only on faulty connections. It is given a check that holds only while no queued
    // reply is half written.
    if (faulty && options.faults.cseqZeroStream)
        m_zeroStream = new ExtraReplyStream(socket, SessionReplyBuilder::extraZeroReply(),
                                            [this] { return !m_queue.betweenParts(); });
}

void SessionHandler::received(const QByteArray &bytes)
{
    m_parser.feed(bytes);
    RtspRequest request;
    // Every complete request in one read is handled before the broken check, so a good request
    // ahead of an oversized head is still answered.
    while (m_parser.next(&request))
        handle(request);
    if (m_parser.broken()) {
        record(QStringLiteral("bad-request"), {{QStringLiteral("pending"), hex(m_parser.pending().left(256))}});
        closeFromHere();
    }
}

QJsonObject SessionHandler::closingFields() const
{
    QJsonObject fields;
    if (!m_parser.pending().isEmpty())
        fields.insert(QStringLiteral("pending"), hex(m_parser.pending()));
    if (m_zeroStream)
        fields.insert(QStringLiteral("extraReplies"), double(m_zeroStream->written()));
    return fields;
}

void SessionHandler::handle(const RtspRequest &request)
{
    const PlistDecoder body(request.body);
    recordRequest(request, body);

    const SessionFaults &f = m_options.faults;
    const bool options = request.method == QLatin1String("OPTIONS");
    const bool audio = isAudioSetup(request, body);
    // Counted before the fault checks, so the first OPTIONS is number 1. With no-options-reply=2
    // the third is withheld; with close-session=2 the second closes the connection.
    if (options)
        ++m_optionsSeen;

    bool closeAfter = false;
    QString withheld;
    if (m_faulty) {
        if (f.closeSession)
            closeAfter = f.closeAfterOptions < 0 ? audio : options && m_optionsSeen == f.closeAfterOptions;
        if (f.silent)
            withheld = QStringLiteral("silent");
        else if (options && f.limitOptionsReplies && m_optionsSeen > f.optionsReplies)
            withheld = QStringLiteral("no-options-reply");
    }

    if (!withheld.isEmpty()) {
        record(QStringLiteral("no-reply"), {{QStringLiteral("method"), request.method},
                                            {QStringLiteral("cseq"), cseqValue(request)},
                                            {QStringLiteral("reason"), withheld}});
        // An empty queued item makes the close wait until every reply already queued has been
        // written.
        if (closeAfter)
            m_queue.add({}, 0, [this] { closeFromHere(); });
        return;
    }
    // A cut reply closes the connection itself, so closeAfter is not passed on here.
    if (m_faulty && f.closeMidReply && audio) {
        sendCutReply(request, m_replies.audioSetup(request));
        return;
    }
    sendReply(request, audio ? m_replies.audioSetup(request) : m_replies.plain(request), closeAfter);
}

void SessionHandler::recordRequest(const RtspRequest &request, const PlistDecoder &body)
{
    QJsonArray headers;
    for (const auto &h : request.headers)
        headers.append(QJsonArray{h.first, h.second});

    QJsonObject fields{{QStringLiteral("raw"), hex(request.raw)},
                       {QStringLiteral("requestLine"), request.requestLine},
                       {QStringLiteral("method"), request.method},
                       {QStringLiteral("uri"), request.uri},
                       {QStringLiteral("version"), request.version},
                       {QStringLiteral("headers"), headers},
                       {QStringLiteral("bodyLength"), request.body.size()},
                       {QStringLiteral("bodyHex"), hex(request.body)}};
    fields.insert(QStringLiteral("cseq"), cseqValue(request));
    if (!request.contentLengthValid)
        fields.insert(QStringLiteral("contentLengthInvalid"), true);
    if (body.ok()) {
        fields.insert(QStringLiteral("body"), body.value());
        fields.insert(QStringLiteral("bodyOutline"), body.outline());
    } else if (!request.body.isEmpty()) {
        fields.insert(QStringLiteral("bodyError"), QStringLiteral("not a binary property list"));
    }
    record(QStringLiteral("request"), fields);
}

void SessionHandler::sendReply(const RtspRequest &request, const QByteArray &reply, bool closeAfter)
{
    const SessionFaults &f = m_options.faults;
    const int delay = m_faulty && f.late ? SessionFaults::LateReplyMs : 0;
    const bool split = m_faulty && f.split;
    const bool trickle = m_faulty && f.trickle;
    // Only the connection's first queued reply is sent in halves with a late remainder, and cut
    // replies count towards that.
    const bool lateRest = m_faulty && f.lateRemainder && m_repliesQueued == 0;
    ++m_repliesQueued;
    // For parts, trickle counts one part per byte, e.g. 60 parts for a 60-byte reply.
    QJsonObject fields{{QStringLiteral("method"), request.method},
                       {QStringLiteral("cseq"), cseqValue(request)},
                       {QStringLiteral("raw"), hex(reply)},
                       {QStringLiteral("parts"), trickle ? int(reply.size()) : split || lateRest ? 2 : 1}};
    // Runs after the last part is written, so the reply record, the zero stream's start and any
    // close all follow the whole reply.
    auto done = [this, fields, closeAfter] {
        record(QStringLiteral("reply"), fields);
        if (m_zeroStream)
            m_zeroStream->start();
        if (closeAfter)
            closeFromHere();
    };
    // trickle takes precedence over split and late-remainder. The delay applies only to the first
    // part, and the gaps follow it.
    if (trickle) {
        m_queue.addTrickled(reply, delay, SessionFaults::TrickleGapMs, done);
    } else if (split || lateRest) {
        // late-remainder cuts at half, e.g. 101 bytes into 50 and 51, with the LateRemainderMs
        // gap. A plain split cuts at the builder's split point with the SplitGapMs gap.
        const int cut = lateRest ? reply.size() / 2 : SessionReplyBuilder::splitPoint(reply);
        m_queue.add(reply.left(cut), delay);
        m_queue.addAfterGap(reply.mid(cut), lateRest ? SessionFaults::LateRemainderMs : SessionFaults::SplitGapMs,
                            done);
    } else {
        m_queue.add(reply, delay, done);
    }
}

void SessionHandler::sendCutReply(const RtspRequest &request, const QByteArray &reply)
{
    ++m_repliesQueued;
    // Half is rounded down, so a 101-byte reply writes 50 bytes; cutFrom records the full length.
    const QByteArray half = reply.left(reply.size() / 2);
    const QJsonObject fields{{QStringLiteral("method"), request.method},
                             {QStringLiteral("cseq"), cseqValue(request)},
                             {QStringLiteral("raw"), hex(half)},
                             {QStringLiteral("cutFrom"), int(reply.size())}};
    m_queue.add(half, 0, [this, fields] {
        record(QStringLiteral("reply"), fields);
        closeFromHere();
    });
}
