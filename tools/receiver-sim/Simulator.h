#pragma once

#include "Recorder.h"
#include "SimulatorOptions.h"

#include <QObject>

class ChannelServer;

// The simulated receiver: one listener per receiver port, all recording
// into one record.
class Simulator : public QObject
{
    Q_OBJECT
public:
    explicit Simulator(const SimulatorOptions &options, QObject *parent = nullptr);
    ~Simulator() override;

    // Opens the record and listens on every port.
    bool start(QString *error);

private:
    // The heartbeat, control or command port.
    ChannelServer *addInputChannel(const QString &channel);
    ChannelServer *addTextChannel();

    SimulatorOptions m_options;
    Recorder m_recorder;
    int m_sessionConnections = 0;
};
