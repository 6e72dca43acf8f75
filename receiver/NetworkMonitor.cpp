/*
 * Polls every 100 ms until a second has passed since the last ping and a target is set. It then
 * pings through the probe and keeps the worst delay since the last report. A report goes out after
 * two pings, or at once after a lost one, and each report resets the maximum.
 */
#include "NetworkMonitor.h"

#include "Clock.h"
#include "PingProbe.h"
#include "QsLog.h"

#include <algorithm>

NetworkMonitor::NetworkMonitor()
    : NetworkMonitor(std::make_unique<PingProbe>())
{
}

NetworkMonitor::NetworkMonitor(std::unique_ptr<PingProbe> probe)
    : probe(std::move(probe))
{
}

NetworkMonitor::~NetworkMonitor()
{
    stop();
}

void NetworkMonitor::setTarget(const QString &host)
{
    QMutexLocker lock(&targetMutex);
    target = host;
}

QString NetworkMonitor::currentTarget()
{
    QMutexLocker lock(&targetMutex);
    return target;
}

void NetworkMonitor::run()
{
    // Starting from now delays the first ping by a full interval.
    quint32 lastPing = tickCountMs();
    int pings = 0;
    while (isWorking()) {
        const QString host = currentTarget();
        if (quint32(tickCountMs() - lastPing) < PingIntervalMs || host.isEmpty()) {
            QThread::msleep(IdleSleepMs);
            continue;
        }
        const std::optional<int> roundTrip = probe->roundTrip(host);
        ++pings;
        int delay = LostDelayMs;
        // A lost ping counts as LostDelayMs and forces pings to 2, so it is reported at once: 40
        // ms followed by a loss reports 3000.
        if (roundTrip)
            delay = *roundTrip;
        else
            pings = 2;
        maxDelay = std::max(maxDelay, delay);
        // Taken after the probe returns, so a slow ping pushes the next one later.
        lastPing = tickCountMs();
        if (pings == 2) {
            emit EventNetworkDelay(maxDelay);
            pings = 0;
            maxDelay = 0;
        }
    }
    QLOG_INFO() << "NetworkMonitor..............exit";
}
