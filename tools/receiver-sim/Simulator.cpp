/*
 * Runs the simulated receiver. start opens the record and creates a server for each TCP channel
 * and listens on it. It then opens the datagram receivers and discovery and records a ready line
 * with the ports in use. Each server gets a factory that builds the channel handler for every new
 * connection, and all servers and receivers are children of the simulator sharing its recorder.
 */
#include "Simulator.h"

#include "AudioReceiver.h"
#include "CommandHandler.h"
#include "ControlScriptHandler.h"
#include "ChannelServer.h"
#include "DiscoveryResponder.h"
#include "HeartbeatHandler.h"
#include "PointerReceiver.h"
#include "SessionHandler.h"
#include "TextChannelHandler.h"
#include "VideoHandler.h"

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
    // Connections end, and every part goes, while the record is still there
    // to note them: children would otherwise outlive the recorder.
    for (ChannelServer *server : findChildren<ChannelServer *>())
        server->closeAll();
    const QObjectList parts = children();
    qDeleteAll(parts);
    m_recorder.record(QStringLiteral("sim"), QStringLiteral("stop"));
}

bool Simulator::start(QString *error)
{
    // Nothing listens if the record cannot be opened.
    if (!m_recorder.open(error))
        return false;

    const QHostAddress &address = m_options.bindAddress;
    struct Listener
    {
        ChannelServer *server;
        quint16 port;
    };
    QList<Listener> listeners{
        {VideoHandler::createServer(m_recorder, m_options.video, this), m_options.videoPort},
        {addInputChannel(QStringLiteral("heartbeat")), m_options.heartbeatPort},
        {addInputChannel(QStringLiteral("control")), m_options.controlChannelPort},
        {addInputChannel(QStringLiteral("command")), m_options.commandPort},
        {addTextChannel(), m_options.textChannel.port},
    };
    if (!m_options.faults.refuse) {
        auto session = [this](QTcpSocket *socket, int connection) -> ChannelHandler * {
            // A negative faultConnections makes every connection faulty; with 2, only connections
            // numbered up to 2 are.
            const bool faulty = m_options.faultConnections < 0 || connection <= m_options.faultConnections;
            return new SessionHandler(socket, connection, m_recorder, m_options, faulty);
        };
        // Prepended, so the session port is listened on first. With refuse it is never opened and
        // the ready record shows port 0.
        listeners.prepend({new ChannelServer(QStringLiteral("session"), session, this), m_options.sessionPort});
    }
    for (const Listener &l : listeners) {
        // start stops at the first port that fails, with error set by that listen.
        if (!l.server->listen(address, l.port, error))
            return false;
    }
    // The fixed datagram ports before the discovery replies' socket, whose
    // port the system picks: it may pick one of them otherwise.
    if (m_options.input.pointerPort > 0
        && !(new PointerReceiver(m_recorder, this))->listen(address, m_options.input.pointerPort, error))
        return false;
    // dataPort is a 32-bit option for the reply body; only values from 1 to 65535 also open an
    // audio receiver on that port.
    if (m_options.dataPort > 0 && m_options.dataPort <= 65535
        && !(new AudioReceiver(m_recorder, this))->listen(address, quint16(m_options.dataPort), error))
        return false;
    // Discovery starts when either its replies or its preview is enabled.
    if ((m_options.discovery.enabled() || m_options.discovery.previewEnabled())
        && !(new DiscoveryResponder(m_options.discovery, m_recorder, this))->start(address, error))
        return false;

    // Ports that may exceed an int are stored as doubles, and mousePort is null when it is left
    // out of the reply.
    m_recorder.record(QStringLiteral("sim"), QStringLiteral("ready"),
                      {{QStringLiteral("bind"), address.toString()},
                       {QStringLiteral("faults"), QJsonArray::fromStringList(m_options.faults.given())},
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

ChannelServer *Simulator::addTextChannel()
{
    // Each text connection gets its own handler built with the text channel options.
    auto text = [this](QTcpSocket *socket, int connection) -> ChannelHandler * {
        return new TextChannelHandler(socket, connection, m_recorder, m_options.textChannel);
    };
    return new ChannelServer(QStringLiteral("text"), text, this);
}

ChannelServer *Simulator::addInputChannel(const QString &channel)
{
    // One counter per call, shared by every handler this server creates.
    auto beats = std::make_shared<int>(0);
    auto handler = [this, channel, beats](QTcpSocket *socket, int connection) -> ChannelHandler * {
        // Any channel name other than heartbeat or control gets a command handler.
        if (channel == QLatin1String("heartbeat"))
            return new HeartbeatHandler(socket, connection, m_recorder, m_options.input, beats);
        if (channel == QLatin1String("control"))
            return new ControlScriptHandler(socket, connection, m_recorder, m_options.input);
        return new CommandHandler(socket, connection, m_recorder, m_options.input);
    };
    return new ChannelServer(channel, handler, this);
}
