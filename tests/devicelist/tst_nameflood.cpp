// Discovery and the device list across the network lab against a receiver
// that sends a fresh 60,000-character name in 100 replies a second: the list
// keeps one row for the one address, with a cut name, and the client does
// not swell. Prints the resident memory and the GUI thread's time.
#include "DeviceInfo.h"
#include "KestroDeviceListView.h"
#include "LabEnvironment.h"
#include "NetworkGuard.h"
#include "ReceiverSimulator.h"
#include "desktop_mdns.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QtTest>

#include <ctime>
#include <unistd.h>

namespace {

constexpr int FloodMs = 20000;
// Freed memory waits in the sanitizer's quarantine: that build can only
// check what the list holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MeasuresGrowth = false;
#else
constexpr bool MeasuresGrowth = true;
#endif
constexpr qint64 GrowthBoundKiB = 16 * 1024;

qint64 residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE) / 1024;
}

qint64 threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

class TestNameFlood : public QObject
{
    Q_OBJECT

private slots:
    void floodKeepsOneShortRow()
    {
        CASTWELL_REQUIRE_ISOLATED_NETWORK();
        ReceiverSimulator sim(testenv::lab::rxAddress().toString());
        sim.setInReceiverNamespace(true);
        QVERIFY2(sim.start({"--name-flood", "60000"}), qPrintable(sim.output()));

        KestroDeviceListView view;
        view.resize(471, 240);
        view.show();
        desktop_mdns mdns;
        qint64 records = 0;
        qint64 mergeNs = 0;
        connect(&mdns, &desktop_mdns::notifyResults, &view, [&](void *batch) {
            QList<DeviceInfo> *list = mdns.takeBatch(batch);
            records += list->size();
            QElapsedTimer merging;
            merging.start();
            view.updateDevices(list);
            mergeNs += merging.nsecsElapsed();
        });
        mdns.startDiscovery();
        QVERIFY(sim.waitForRecords("discovery", "name-flood", 1, 10000));
        QTest::qWait(1000);

        const qint64 residentBefore = residentKiB();
        const qint64 cpuBefore = threadCpuMs();
        const qint64 recordsBefore = records;
        mergeNs = 0;
        QElapsedTimer run;
        run.start();
        QTest::qWait(FloodMs);
        const qint64 residentAfter = residentKiB();
        const qint64 cpuMs = threadCpuMs() - cpuBefore;
        const qint64 merged = records - recordsBefore;
        qInfo("%lld replies merged in %lld ms: resident %lld -> %lld KiB, GUI thread %lld ms of CPU, %lld ms in "
              "the merge",
              merged, run.elapsed(), residentBefore, residentAfter, cpuMs, mergeNs / 1000000);
        mdns.stopDiscovery();
        QCoreApplication::sendPostedEvents();

        // Most of the flood overflows the socket's receive buffer between two
        // reads; enough of it comes through to tell.
        QVERIFY2(merged >= 50, qPrintable(QString::number(merged)));
        QCOMPARE(view.count(), 1);
        QCOMPARE(view.devices().size(), 1);
        const DeviceInfo shown = view.devices().first();
        QCOMPARE(shown.ip, testenv::lab::rxAddress().toString());
        QCOMPARE(shown.name.size(), DeviceInfo::MaxNameLength);
        const QLabel *name = view.itemWidget(view.item(0))->findChild<QLabel *>(QStringLiteral("name"));
        QVERIFY(QFontMetrics(name->font()).horizontalAdvance(name->text()) <= name->contentsRect().width());
        const QList<QJsonObject> sent = sim.records("discovery", "name-flood");
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.last().value("nameLength").toInt(), 60000);
        QCOMPARE(sent.last().value("failed").toInt(), 0);
        if (MeasuresGrowth)
            QVERIFY2(residentAfter - residentBefore < GrowthBoundKiB,
                     qPrintable(QStringLiteral("%1 KiB more").arg(residentAfter - residentBefore)));
    }
};

QTEST_MAIN(TestNameFlood)
#include "tst_nameflood.moc"
