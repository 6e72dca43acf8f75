#pragma once

#include "DiscoveryOptions.h"
#include "InputChannelOptions.h"
#include "SessionFaults.h"
#include "TextChannelOptions.h"
#include "VideoOptions.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

// Everything the command line sets.
class SimulatorOptions
{
public:
    // Parses the arguments (without the program name); on failure returns
    // false with the reason, or with an empty reason when help was asked for.
    bool parse(const QStringList &arguments, QString *error);
    static QString usage();

    QHostAddress bindAddress;
    QString recordPath;

    // Ports the simulator listens on.
    quint16 sessionPort = 51040;
    quint16 videoPort = 51030;
    quint16 heartbeatPort = 51060;
    quint16 controlChannelPort = 52020;
    quint16 commandPort = 52030;

    // Ports named in the audio SETUP reply.
    quint32 dataPort = 51070;
    quint32 controlPort = 51080;
    quint32 mousePort = 51050;
    bool sendMousePort = true;

    VideoOptions video;
    DiscoveryOptions discovery;
    TextChannelOptions textChannel;
    InputChannelOptions input;

    SessionFaults faults;
    // Faults apply to the first this many session connections; -1 to all.
    int faultConnections = -1;
};
