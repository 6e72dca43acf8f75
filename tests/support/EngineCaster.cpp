/*
 * Builds the engine on its own record, hooks the recorder into that record, stops streaming and
 * heartbeat on destruction, and times one stop call.
 */
#include "EngineCaster.h"

#include <QDebug>
#include <QElapsedTimer>

#include <cstring>

EngineCaster::EngineCaster(const QString &address, int reconnectLimit)
    : engine(&param)
{
    // The copy takes at most 31 bytes and the last byte stays zero from its initialiser, so a
    // longer address is cut short.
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

qint64 EngineCaster::timedStop()
{
    QElapsedTimer clock;
    clock.start();
    engine.KSStopStreaming();
    const qint64 ms = clock.elapsed();
    qInfo() << "stop took" << ms << "ms";
    return ms;
}
