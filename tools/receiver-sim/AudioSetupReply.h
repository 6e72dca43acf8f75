#pragma once

#include <QByteArray>

// The binary property list a receiver answers the audio SETUP with:
// {"streams":[{"type":96,"dataPort":N,"controlPort":N[,"mousePort":N]}]}.
class AudioSetupReply
{
public:
    quint32 dataPort = 0;
    quint32 controlPort = 0;
    quint32 mousePort = 0;
    bool withMousePort = true;
    // Bytes of filler data added after "streams" to make the body large.
    int padding = 0;

    QByteArray body() const;
};
