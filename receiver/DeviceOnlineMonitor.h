#pragma once

#include "KThread.h"

#include <QString>

class QTcpSocket;

// Watches whether a receiver is still there by sending heartbeats on its
// control text channel. Nothing in the application starts it.
class DeviceOnlineMonitor : public KThread
{
    Q_OBJECT
public:
    enum Status { ConnectFailed = 402, Offline = 404, Checking = 405 };

    static constexpr int ConnectTimeoutMs = 6000;
    static constexpr int ReplyWaitMs = 200;
    static constexpr int PauseMs = 100;
    // Silent answers in a row that are still tolerated.
    static constexpr int MaxSilentAnswers = 20;

    explicit DeviceOnlineMonitor(const QString &ip);
    // Stops a monitor that is still running.
    ~DeviceOnlineMonitor() override;

signals:
    void status(int code);

protected:
    void run() override;

private:
    // True when the loop ended without a stop request.
    bool check(QTcpSocket &socket);

    QString ip;
    int flowId = 0;
};
