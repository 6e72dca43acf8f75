/*
 * Builds whole session replies: a status line, a CSeq line chosen by the faults, Content-Length
 * and the body. audioSetup fills the port list from the options with faults applied. m_built
 * counts every reply built and numbers the per-connection replies.
 */
#include "SessionReplyBuilder.h"

#include "AudioSetupReply.h"
#include "RawBinaryPlist.h"
#include "RtspRequest.h"
#include "SimulatorOptions.h"

SessionReplyBuilder::SessionReplyBuilder(const SimulatorOptions &options, bool faulty)
    : m_options(options)
    , m_faulty(faulty)
{
}

QByteArray SessionReplyBuilder::plain(const RtspRequest &request)
{
    return reply(request, QByteArray());
}

QByteArray SessionReplyBuilder::audioSetup(const RtspRequest &request)
{
    const SessionFaults &f = m_options.faults;
    AudioSetupReply body;
    body.dataPort = m_faulty && f.dataPortZero ? 0 : m_options.dataPort;
    body.controlPort = m_options.controlPort;
    body.mousePort = m_options.mousePort;
    body.withMousePort = m_options.sendMousePort && !(m_faulty && f.noMousePort);
    body.padding = m_faulty && f.bigBody ? BigBodyPadding : 0;
    // The bomb replaces the whole body, so the port fields set above are not sent.
    if (m_faulty && f.plistBomb)
        return reply(request, RawBinaryPlist::sharedArrayBomb(SessionFaults::PlistBombLevels));
    return reply(request, body.body());
}

QByteArray SessionReplyBuilder::extraZeroReply()
{
    return "RTSP/1.0 200 OK\r\nCSeq: 0\r\nContent-Length: 0\r\n\r\n";
}

int SessionReplyBuilder::splitPoint(const QByteArray &reply)
{
    const int headEnd = reply.indexOf("\r\n\r\n") + 4;
    // With no head end, indexOf gives -1 and headEnd 3, which fails the check. A reply with no
    // body is cut after the status line, e.g. at 17 for "RTSP/1.0 200 OK\r\n".
    if (headEnd >= 4 && headEnd < reply.size())
        return headEnd;
    return reply.indexOf("\r\n") + 2;
}

QByteArray SessionReplyBuilder::reply(const RtspRequest &request, const QByteArray &body)
{
    QByteArray out = m_faulty && m_options.faults.twoWordReason ? "RTSP/1.0 200 OK Fine\r\n" : "RTSP/1.0 200 OK\r\n";
    bool hasCSeq = false;
    const QString cseq = request.header(QStringLiteral("CSeq"), &hasCSeq);
    bool numeric = false;
    const qint64 number = cseq.toLongLong(&numeric);
    const int built = m_built++;
    // The CSeq faults apply in this order, and only when the request has a CSeq. cseq-ahead needs
    // a number, so 3 becomes 10, while a non-numeric CSeq is echoed as sent.
    if (hasCSeq && m_faulty && m_options.faults.cseqZero)
        out += "CSeq: 0\r\n";
    else if (hasCSeq && m_faulty && m_options.faults.cseqPerConnection)
        out += "CSeq: " + QByteArray::number(built) + "\r\n";
    else if (hasCSeq && numeric && m_faulty && m_options.faults.cseqAhead)
        out += "CSeq: " + QByteArray::number(number + SessionFaults::CSeqAhead) + "\r\n";
    else if (hasCSeq)
        out += "CSeq: " + cseq.toUtf8() + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    return out + body;
}
