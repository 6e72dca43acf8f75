#pragma once

#include "ChannelHandler.h"

class InputChannelOptions;

// The receiver's command port: sends the configured stop command once,
// some time after the client connected, and records what it sent; or floods
// the port with text that never ends a line.
class CommandHandler : public ChannelHandler
{
    Q_OBJECT
public:
    CommandHandler(QTcpSocket *socket, int connection, Recorder &recorder, const InputChannelOptions &options);

protected:
    void received(const QByteArray &) override {}

private:
    void flood(qint64 bytes);
};
