#pragma once

#include "ChannelHandler.h"
#include "ReplyQueue.h"
#include "RtspRequestParser.h"

#include <memory>

class InputChannelOptions;

// The receiver's heartbeat port: records every heartbeat with its headers
// and answers it, with a command in the body when the options ask for one.
class HeartbeatHandler : public ChannelHandler
{
    Q_OBJECT
public:
    // beats: heartbeats seen on all connections so far, shared by them.
    HeartbeatHandler(QTcpSocket *socket, int connection, Recorder &recorder, const InputChannelOptions &options,
                     std::shared_ptr<int> beats);

protected:
    void received(const QByteArray &bytes) override;

private:
    void handle(const RtspRequest &request);

    const InputChannelOptions &m_options;
    std::shared_ptr<int> m_beats;
    RtspRequestParser m_parser;
    ReplyQueue m_queue;
    int m_seen = 0;
};
