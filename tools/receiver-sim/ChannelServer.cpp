/*
 * Owns one QTcpServer. For each pending connection it reparents the socket to itself, lets the
 * factory build a handler and begins it. Handlers are children of sockets, which are children of
 * this object, so closeAll finds every handler through findChildren.
 */
#include "ChannelServer.h"

#include "ChannelHandler.h"

#include <QTcpServer>
#include <QTcpSocket>

ChannelServer::ChannelServer(const QString &name, HandlerFactory factory, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_factory(std::move(factory))
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &ChannelServer::onNewConnection);
}

bool ChannelServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_server->listen(address, port))
        return true;
    *error = QStringLiteral("cannot listen for %1 on %2:%3: %4")
                 .arg(m_name, address.toString())
                 .arg(port)
                 .arg(m_server->errorString());
    return false;
}

void ChannelServer::closeAll()
{
    m_server->close();
    for (ChannelHandler *handler : findChildren<ChannelHandler *>())
        handler->abort();
}

void ChannelServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // The factory must return a handler; the count gives the first connection number 1.
        m_factory(socket, ++m_connections)->begin();
    }
}
