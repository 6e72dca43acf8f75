#include "EngineCaster.h"

#include <cstring>

EngineCaster::EngineCaster(const QString &address, int reconnectLimit)
    : engine(&param)
{
    std::strncpy(ip, address.toLatin1().constData(), sizeof ip - 1);
    param.ip = ip;
    param.reconnectLimit = reconnectLimit;
    events.attach(param);
}

EngineCaster::~EngineCaster()
{
    engine.KSStopStreaming();
    engine.KSStopHeartBeat();
}
