// Discovery across the network lab with its real defaults: the probe leaves
// by both broadcasts and the simulated receivers' replies come back.
#include "DeviceInfo.h"
#include "LabEnvironment.h"
#include "NetworkGuard.h"
#include "ReceiverSimulator.h"
#include "desktop_mdns.h"

#include <QtTest>

#include <memory>

namespace {

// Builds the 50-byte probe that both broadcasts must carry byte for byte: all zeros except byte
// 15, set to 0x0D, and bytes 20 to 32, which hold the 13-character string.
QByteArray expectedProbe()
{
    QByteArray p(50, '\0');
    p[15] = 0x0D;
    p.replace(20, 13, "Brivano318Lux");
    return p;
}

// Keeps a copy of every batch that notifyResults announces. takeBatch hands over the list behind
// the pointer, and the unique_ptr frees it once it is copied. The lambda holds mdns by reference,
// so the collector must be destroyed before mdns; declaring it after mdns in a test gives that
// order.
class BatchCollector : public QObject
{
public:
    explicit BatchCollector(desktop_mdns &mdns)
    {
        connect(&mdns, &desktop_mdns::notifyResults, this, [this, &mdns](void *batch) {
            std::unique_ptr<QList<DeviceInfo>> owned(mdns.takeBatch(batch));
            batches.append(*owned);
        });
    }
    QList<QList<DeviceInfo>> batches;
};

} // namespace

class TestDiscoveryLab : public QObject
{
    Q_OBJECT

private slots:
    void probeLeavesByBothBroadcasts();
    void twoReceiversInOneBatch();
};

void TestDiscoveryLab::probeLeavesByBothBroadcasts()
{
    CASTWELL_REQUIRE_ISOLATED_NETWORK();
    ReceiverSimulator sim(testenv::lab::rxAddress().toString());
    sim.setInReceiverNamespace(true);
    QVERIFY2(sim.start({"--receiver-name", "Hall"}), qPrintable(sim.output()));

    desktop_mdns mdns;
    mdns.startDiscovery();
    // Stops only after the simulator has logged two probes; stopping earlier could cut off the
    // second broadcast before it is sent.
    QVERIFY(sim.waitForRecords("discovery", "probe", 2));
    mdns.stopDiscovery();

    const QList<QJsonObject> probes = sim.records("discovery", "probe");
    QCOMPARE(probes.size(), 2);
    QCOMPARE(probes.at(0).value("to").toString(), QStringLiteral("255.255.255.255"));
    QCOMPARE(probes.at(1).value("to").toString(), testenv::lab::broadcast().toString());
    // Both probes must come from the PC's lab address and from the fixed source port 48689, not
    // from an ephemeral port.
    const QString from = QStringLiteral("%1:48689").arg(testenv::lab::pcAddress().toString());
    for (const QJsonObject &p : probes) {
        QCOMPARE(ReceiverSimulator::raw(p), expectedProbe());
        QCOMPARE(p.value("from").toString(), from);
    }
    // Any other datagram the simulator saw would be logged as "datagram", so an empty list means
    // nothing but the two probes was sent.
    QVERIFY(sim.records("discovery", "datagram").isEmpty());
}

void TestDiscoveryLab::twoReceiversInOneBatch()
{
    CASTWELL_REQUIRE_ISOLATED_NETWORK();
    ReceiverSimulator sim(testenv::lab::rxAddress().toString());
    sim.setInReceiverNamespace(true);
    // Two receivers answer each probe, one with flags 240 and one with flags 0. The simulator also
    // sends malformed replies, which must never show up as devices.
    QVERIFY2(sim.start({"--receiver-name", "Lobby", "--flags", "240", "--receiver-name", "Office", "--flags", "0",
                        "--malformed-replies"}),
             qPrintable(sim.output()));

    desktop_mdns mdns;
    BatchCollector collector(mdns);
    mdns.startDiscovery();
    // QTRY keeps processing events for up to 5000 ms, so the queued notifyResults signal can reach
    // the collector.
    QTRY_VERIFY_WITH_TIMEOUT(!collector.batches.isEmpty(), 5000);
    // The first probe (limited broadcast) and its replies may share a pass
    // with the directed one's; each reply is well-formed in every batch.
    QList<DeviceInfo> first = collector.batches.first();
    // At least two entries, because a pass can also hold the replies to the other probe.
    QVERIFY(first.size() >= 2);
    const QString rx = testenv::lab::rxAddress().toString();
    QCOMPARE(first.at(0).name, QStringLiteral("Lobby"));
    QCOMPARE(first.at(0).ip, rx);
    QCOMPARE(first.at(0).flags, QStringLiteral("240"));
    // With flags "240", the test expects both havePassword and isWindow to be true. With flags "0"
    // (checked below), havePassword must be false.
    QVERIFY(first.at(0).havePassword());
    QVERIFY(first.at(0).isWindow());
    QCOMPARE(first.at(1).name, QStringLiteral("Office"));
    QCOMPARE(first.at(1).ip, rx);
    QVERIFY(!first.at(1).havePassword());
    mdns.stopDiscovery();
    // A batch sent just before the stop is still on its way; take it too.
    QCoreApplication::sendPostedEvents();

    // The simulator logged at least four malformed replies. The loop below checks that none of
    // them became a device in any batch, the late one included.
    QVERIFY(sim.records("discovery", "malformed").size() >= 4);
    for (const QList<DeviceInfo> &batch : qAsConst(collector.batches)) {
        for (const DeviceInfo &info : batch)
            QVERIFY2(info.name == "Lobby" || info.name == "Office", qPrintable(info.name));
    }
}

QTEST_GUILESS_MAIN(TestDiscoveryLab)
#include "tst_discovery_lab.moc"
