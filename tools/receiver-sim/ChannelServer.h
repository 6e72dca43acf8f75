#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

class ChannelHandler;
class QTcpServer;
class QTcpSocket;

// Listens on one of the receiver's TCP ports and gives every accepted
// connection its own handler, numbered from 1 in the order of arrival.
class ChannelServer : public QObject
{
    Q_OBJECT
public:
    using HandlerFactory = std::function<ChannelHandler *(QTcpSocket *socket, int connection)>;

    ChannelServer(const QString &name, HandlerFactory factory, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    // Stops listening and drops every open connection, recording each.
    void closeAll();

private:
    void onNewConnection();

    QString m_name;
    HandlerFactory m_factory;
    QTcpServer *m_server;
    int m_connections = 0;
};
