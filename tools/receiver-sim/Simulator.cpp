#include "Simulator.h"

#include "ChannelServer.h"
#include "DrainHandler.h"
#include "SessionHandler.h"

#include <QJsonArray>
#include <QJsonObject>

Simulator::Simulator(const SimulatorOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_recorder(options.recordPath)
{
}

Simulator::~Simulator()
{
    m_recorder.record(QStringLiteral("sim"), QStringLiteral("stop"));
}

bool Simulator::start(QString *error)
{
    if (!m_recorder.open(error))
        return false;

    const QHostAddress &address = m_options.bindAddress;
    struct Listener
    {
        ChannelServer *server;
        quint16 port;
    };
    QList<Listener> listeners{
        {addDrain(QStringLiteral("video")), m_options.videoPort},
        {addDrain(QStringLiteral("heartbeat")), m_options.heartbeatPort},
        {addDrain(QStringLiteral("control")), m_options.controlChannelPort},
        {addDrain(QStringLiteral("command")), m_options.commandPort},
    };
    if (!m_options.faults.refuse) {
        auto session = [this](QTcpSocket *socket, int connection) -> ChannelHandler * {
            const bool faulty = m_options.faultConnections < 0 || connection <= m_options.faultConnections;
            return new SessionHandler(socket, connection, m_recorder, m_options, faulty);
        };
        listeners.prepend({new ChannelServer(QStringLiteral("session"), session, this), m_options.sessionPort});
    }
    for (const Listener &l : listeners) {
        if (!l.server->listen(address, l.port, error))
            return false;
    }

    m_recorder.record(QStringLiteral("sim"), QStringLiteral("ready"),
                      {{QStringLiteral("bind"), address.toString()},
                       {QStringLiteral("faults"), QJsonArray::fromStringList(m_options.faults.specs())},
                       {QStringLiteral("faultConnections"), m_options.faultConnections},
                       {QStringLiteral("sessionPort"), m_options.faults.refuse ? 0 : m_options.sessionPort},
                       {QStringLiteral("videoPort"), m_options.videoPort},
                       {QStringLiteral("heartbeatPort"), m_options.heartbeatPort},
                       {QStringLiteral("controlChannelPort"), m_options.controlChannelPort},
                       {QStringLiteral("commandPort"), m_options.commandPort},
                       {QStringLiteral("dataPort"), double(m_options.dataPort)},
                       {QStringLiteral("controlPort"), double(m_options.controlPort)},
                       {QStringLiteral("mousePort"),
                        m_options.sendMousePort ? QJsonValue(double(m_options.mousePort)) : QJsonValue()}});
    return true;
}

ChannelServer *Simulator::addDrain(const QString &channel)
{
    auto drain = [this, channel](QTcpSocket *socket, int connection) -> ChannelHandler * {
        return new DrainHandler(socket, channel, connection, m_recorder);
    };
    return new ChannelServer(channel, drain, this);
}
