#pragma once

#include "ChannelHandler.h"
#include "ReplyQueue.h"
#include "RtspRequestParser.h"

#include <QJsonValue>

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
    static constexpr int StartCommand = 768;
    static constexpr int StopCommand = 769;

    void handle(const RtspRequest &request);
    static QByteArray commandBody(const QJsonValue &command);
    // One reply; cseq null for a request without one.
    QByteArray answer(const QByteArray *cseq, const QByteArray &body) const;
    // The replies of one --heartbeat-flip answer, and the command of its last.
    QByteArray flipAnswer(const QByteArray *cseq, int *lastCommand);

    const InputChannelOptions &m_options;
    std::shared_ptr<int> m_beats;
    RtspRequestParser m_parser;
    ReplyQueue m_queue;
    int m_seen = 0;
    bool m_flipStartsWithStart = true;
};
