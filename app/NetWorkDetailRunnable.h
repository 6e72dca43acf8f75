#pragma once

#include <QRunnable>
#include <QString>
#include <QStringList>

// One-shot job for the global pool: logs the system's network configuration.
class NetWorkDetailRunnable : public QRunnable
{
public:
    NetWorkDetailRunnable();
    void run() override;

    // The report command: the ip tool by absolute path, bounded in time.
    static QString program();
    static QStringList arguments();
    static constexpr int TimeoutMs = 5000;
    static constexpr int PieceBytes = 2048;
};

// Logs "NetWorkDetail:", the command's output and the connected wireless
// network.
void logIpconfig();
