#pragma once

#include "DeviceInfo.h"

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <atomic>
#include <functional>

class QUdpSocket;

// The discovery thread: broadcasts the probe on the discovery port whenever
// more than ProbeIntervalMs have passed since the previous one, reads the
// replies and hands each pass's records to the GUI thread as one batch.
class desktop_mdns : public QThread
{
    Q_OBJECT
public:
    using Clock = std::function<quint32()>;
    using Targets = std::function<QList<QHostAddress>()>;

    static constexpr quint16 DiscoveryPort = 48689;
    static constexpr quint32 ProbeIntervalMs = 4000;
    static constexpr int IdleSleepMs = 100;
    static constexpr int PausedSleepMs = 20;
    // The largest UDP payload: a reply is read whatever its size.
    static constexpr int MaxReplyBytes = 65535;
    // Bounds one pass, so a flood can neither starve the probes nor grow a
    // batch without limit.
    static constexpr int MaxDatagramsPerPass = 64;
    // Batches sent and not yet taken; past this a pass's batch is dropped
    // (replies repeat with every probe), so a GUI thread that is held up
    // cannot make the queue between the threads grow.
    static constexpr int MaxBatchesInFlight = 32;

    desktop_mdns();
    ~desktop_mdns() override;

    // Replace the port, the probe destinations or the millisecond clock;
    // only before startDiscovery().
    void setPort(quint16 port) { m_port = port; }
    void setTargets(Targets targets) { m_targets = std::move(targets); }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    void startDiscovery();
    // Ends the loop and waits for the thread; the process calls it at exit.
    void stopDiscovery();
    void setPaused(bool paused);

    // The receiver of notifyResults takes the batch with this and owns it
    // from then on. Batches still on their way when the discovery is
    // destroyed (the window went first, at exit) are freed with it. A list
    // that did not come from here is handed back as it is.
    QList<DeviceInfo> *takeBatch(void *batch);
    int batchesInFlight() const;

    // The limited broadcast, then every IPv4 address entry's broadcast
    // address of every interface.
    static QList<QHostAddress> defaultTargets();

signals:
    // A heap-made QList<DeviceInfo>, never empty; see takeBatch().
    void notifyResults(void *batch);

protected:
    void run() override;

private:
    void readReplies(QUdpSocket &socket);
    void sendProbe(QUdpSocket &socket, const QByteArray &probe);

    std::atomic<int> running{0};
    std::atomic<int> paused{0};
    quint16 m_port = DiscoveryPort;
    Targets m_targets = defaultTargets;
    Clock m_clock;
    mutable QMutex m_inFlightLock;
    QSet<QList<DeviceInfo> *> m_inFlight;
};
