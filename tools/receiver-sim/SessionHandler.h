#pragma once

#include "ChannelHandler.h"
#include "ReplyQueue.h"
#include "RtspRequestParser.h"
#include "SessionReplyBuilder.h"

class ExtraReplyStream;
class PlistDecoder;
class SimulatorOptions;

// The receiver's side of the session: records every request and answers it
// as the options and faults say.
class SessionHandler : public ChannelHandler
{
    Q_OBJECT
public:
    // faulty: whether the fault switches apply to this connection.
    SessionHandler(QTcpSocket *socket, int connection, Recorder &recorder, const SimulatorOptions &options,
                   bool faulty);

protected:
    void received(const QByteArray &bytes) override;
    QJsonObject closingFields() const override;

private:
    void handle(const RtspRequest &request);
    void recordRequest(const RtspRequest &request, const PlistDecoder &body);
    void sendReply(const RtspRequest &request, const QByteArray &reply, bool closeAfter);
    // The first half of the reply, then the connection closed.
    void sendCutReply(const RtspRequest &request, const QByteArray &reply);

    const SimulatorOptions &m_options;
    bool m_faulty;
    SessionReplyBuilder m_replies;
    RtspRequestParser m_parser;
    ReplyQueue m_queue;
    int m_optionsSeen = 0;
    int m_repliesQueued = 0;
    // With cseq-zero-stream: starts after the first reply; a child of the socket.
    ExtraReplyStream *m_zeroStream = nullptr;
};
