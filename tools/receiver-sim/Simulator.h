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
    ChannelServer *addDrain(const QString &channel);

    SimulatorOptions m_options;
    Recorder m_recorder;
    int m_sessionConnections = 0;
};
