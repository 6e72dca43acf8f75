#pragma once

#include "KThread.h"

#include <QMutex>
#include <QString>

#include <memory>

class PingProbe;

// Measures the delay to a host by pinging it once a second and reports the
// worse of every two pings, or a lost ping at once as at least
// LostDelayMs. Nothing in the application starts it.
class NetworkMonitor : public KThread
{
    Q_OBJECT
public:
    static constexpr quint32 PingIntervalMs = 1000;
    static constexpr int LostDelayMs = 3000;
    static constexpr int IdleSleepMs = 100;

    NetworkMonitor();
    // For tests: pings through the given probe.
    explicit NetworkMonitor(std::unique_ptr<PingProbe> probe);
    // Stops a monitor that is still running.
    ~NetworkMonitor() override;

    void setTarget(const QString &host);

signals:
    void EventNetworkDelay(int ms);

protected:
    void run() override;

private:
    QString currentTarget();

    std::unique_ptr<PingProbe> probe;
    QMutex targetMutex;
    QString target;
    int maxDelay = 0;
};
