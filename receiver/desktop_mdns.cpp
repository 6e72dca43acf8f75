/*
 * Runs discovery on its own thread: unless paused, each pass reads up to MaxDatagramsPerPass
 * replies into DeviceInfo records and, once more than ProbeIntervalMs have passed, sends the probe
 * to every target on the same port. A pass's records leave as one heap batch whose pointer stays
 * in m_inFlight until takeBatch claims it; unclaimed batches are capped at MaxBatchesInFlight and
 * freed by the destructor. running and paused are atomics so that other threads can flip them.
 */
#include "desktop_mdns.h"

#include "Clock.h"
#include "CommandPacket.h"
#include "DeviceInfo.h"

#include <QMetaMethod>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <memory>
#include <optional>

desktop_mdns::desktop_mdns()
    : m_clock(tickCountMs)
{
}

desktop_mdns::~desktop_mdns()
{
    stopDiscovery();
    // Stopped first, so the loop adds no batch while the unclaimed ones are freed.
    qDeleteAll(m_inFlight);
}

QList<DeviceInfo> *desktop_mdns::takeBatch(void *batch)
{
    auto *list = static_cast<QList<DeviceInfo> *>(batch);
    QMutexLocker lock(&m_inFlightLock);
    m_inFlight.remove(list);
    return list;
}

int desktop_mdns::batchesInFlight() const
{
    QMutexLocker lock(&m_inFlightLock);
    return m_inFlight.size();
}

void desktop_mdns::startDiscovery()
{
    running.store(1);
    start(QThread::InheritPriority);
}

void desktop_mdns::stopDiscovery()
{
    running.store(0);
    wait();
}

void desktop_mdns::setPaused(bool value)
{
    paused.store(value ? 1 : 0);
}

QList<QHostAddress> desktop_mdns::defaultTargets()
{
    QList<QHostAddress> targets{QHostAddress(QHostAddress::Broadcast)};
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.broadcast().isNull())
                targets.append(entry.broadcast());
        }
    }
    return targets;
}

void desktop_mdns::run()
{
    const QByteArray probe = CommandPacket::discoveryProbe().bytes();
    QUdpSocket socket;
    socket.bind(QHostAddress::Any, m_port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);

    // Unset rather than 0: a tick counter that has just wrapped must not
    // hold back the first probe.
    std::optional<quint32> lastProbe;
    while (running.load()) {
        if (paused.load()) {
            msleep(PausedSleepMs);
            continue;
        }
        readReplies(socket);
        // Unsigned difference survives a wrap: last 4294967000 and now 3704 give 4000, not yet
        // over the interval.
        if (!lastProbe || quint32(m_clock() - *lastProbe) > ProbeIntervalMs) {
            sendProbe(socket, probe);
            lastProbe = m_clock();
        } else {
            // No sleep after a probe, so the next pass starts reading straight away.
            msleep(IdleSleepMs);
        }
    }
}

void desktop_mdns::readReplies(QUdpSocket &socket)
{
    auto batch = std::make_unique<QList<DeviceInfo>>();
    QByteArray buffer;
    for (int n = 0; n < MaxDatagramsPerPass && socket.hasPendingDatagrams(); ++n) {
        if (buffer.isEmpty())
            buffer.resize(MaxReplyBytes + 1);
        // Reading into the bounded buffer also drops a datagram that is too
        // large or whose size the socket cannot tell.
        const qint64 announced = socket.pendingDatagramSize();
        QHostAddress sender;
        const qint64 got = socket.readDatagram(buffer.data(), buffer.size(), &sender);
        if (announced < 0 || announced > MaxReplyBytes || got < 0 || got > MaxReplyBytes)
            continue;
        if (const std::optional<DeviceInfo> info = DeviceInfo::fromDiscoveryReply(buffer.left(int(got)), sender))
            batch->append(*info);
    }
    // With nobody listening a batch would never be taken.
    if (batch->isEmpty() || !isSignalConnected(QMetaMethod::fromSignal(&desktop_mdns::notifyResults)))
        return;
    {
        // The pointer is recorded and the lock released before the emit, so a receiver called
        // directly can take the batch at once, since takeBatch locks the same mutex.
        QMutexLocker lock(&m_inFlightLock);
        if (m_inFlight.size() >= MaxBatchesInFlight)
            return;
        m_inFlight.insert(batch.get());
    }
    // Ownership leaves the unique_ptr here; a batch dropped above is freed when batch goes out of
    // scope.
    emit notifyResults(batch.release());
}

void desktop_mdns::sendProbe(QUdpSocket &socket, const QByteArray &probe)
{
    for (const QHostAddress &target : m_targets()) {
        socket.writeDatagram(probe, target, m_port);
        socket.flush();
    }
}
