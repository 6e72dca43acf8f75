#pragma once

#include "KThread.h"

#include <QString>

class QTcpSocket;

// Keeps the link to one receiver: connects to its control text channel,
// polls it once a second and reports connecting (1), failed (2),
// connected (3) and lost (17).
class desktop_connect_manager : public KThread
{
    Q_OBJECT
public:
    enum Status { Connecting = 1, ConnectFailed = 2, Connected = 3, ConnectionLost = 17 };

    static constexpr int ConnectTimeoutMs = 4000;
    static constexpr quint32 PollIntervalMs = 1000;
    static constexpr int ReadWaitMs = 1000;
    static constexpr int MaxMisses = 10;
    // Waits are taken in steps this long so that a stop is noticed soon.
    static constexpr int StopCheckMs = 50;

    explicit desktop_connect_manager(const QString &ip);
    // Stops a keeper that is still running.
    ~desktop_connect_manager() override;

    // Writes one GETPASSWORDCONFIG with the local host name; always true.
    bool sendPasswordConfigRequest(QTcpSocket *socket);

signals:
    void report_status_signal(int code);

protected:
    void run() override;

private:
    void waitForReadyRead(QTcpSocket &socket);
    void keepAlive(QTcpSocket &socket);

    QString ip;
};
