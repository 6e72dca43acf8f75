#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QAbstractSocket;
class SocketPriority;

// Marks sockets' traffic as voice-class, expedited forwarding. One instance
// for the process, made on first use and never deleted.
class QOSControl : public QObject
{
    Q_OBJECT
public:
    static QOSControl *instance();
    ~QOSControl() override;

    // The flow id, or 0 when nothing could be marked.
    int addSocketToFlow(QAbstractSocket *socket, const QString &address, quint16 port);
    void removeSocketFromFlow(int flowId);

private:
    QOSControl();

    std::unique_ptr<SocketPriority> qosHandle;
};
