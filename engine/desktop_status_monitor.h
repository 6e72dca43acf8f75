#pragma once

#include "MirrorCommandScanner.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>

class QTcpSocket;

// Listens on TCP 52030 for the receiver's stop commands during one session
// connection. Runs its own event loop from construction to destruction.
class desktop_status_monitor : public QThread
{
    Q_OBJECT
public:
    explicit desktop_status_monitor(const QString &address);
    ~desktop_status_monitor() override;

    static constexpr int CommandPort = 52030;
    // What the socket holds until it is read: a receiver sending without
    // pause is held back by TCP, not kept in memory.
    static constexpr qint64 ReadBufferBytes = 64 * 1024;

    // 1 until the receiver sent INTERRUPT_MIRROR or STOP_MIRROR.
    std::atomic<int> keepMirroring{1};

signals:
    void SignalStateMessag(QString cmd);

public slots:
    void getMessage();
    void dealStateMessage(QString cmd);

protected:
    void run() override;

private:
    QTcpSocket *socket;
    QString address;
    int port = CommandPort;
    MirrorCommandScanner scanner;
};
