#pragma once

#include "ChannelHandler.h"

// Accepts a channel the simulator does not speak yet: reads and drops
// everything, so the client's worker sees a receiver that takes its data.
class DrainHandler : public ChannelHandler
{
public:
    using ChannelHandler::ChannelHandler;

protected:
    void received(const QByteArray &) override {}
};
