#pragma once

#include "ChannelHandler.h"
#include "InputChannelOptions.h"

// The receiver's control port: plays the control script to the client,
// one write per step after the step's wait, recording each write; then the
// control flood, if any, recorded once when all of it is queued.
class ControlScriptHandler : public ChannelHandler
{
    Q_OBJECT
public:
    ControlScriptHandler(QTcpSocket *socket, int connection, Recorder &recorder, const InputChannelOptions &options);

protected:
    void received(const QByteArray &) override {}

private:
    void next();
    void flood();

    QList<InputChannelOptions::ControlStep> m_steps;
    InputChannelOptions::ControlFlood m_flood;
};
