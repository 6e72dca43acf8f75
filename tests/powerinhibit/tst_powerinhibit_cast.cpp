// A cast while the screen saver never answers: keeping the display awake
// holds up neither the cast's start nor its stop.
#include "EngineCaster.h"
#include "FakeScreenSaver.h"
#include "FakeSessionBus.h"
#include "PrivateBus.h"
#include "ReceiverSimulator.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

namespace {
// A start that waited for the screen saver would take both of its paths'
// 3000 ms time-outs before the status rises. A loaded machine stays below
// these, under the sanitizers too.
constexpr int StatusBoundMs = 1500;
constexpr int ConnectedBoundMs = 4500;
#if defined(__SANITIZE_ADDRESS__)
constexpr int StopBoundMs = 3000;
#else
constexpr int StopBoundMs = 1000;
#endif
} // namespace

class PowerInhibitCastTest : public QObject
{
    Q_OBJECT

    FakeSessionBus bus;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        if (!PrivateBus::isInstalled())
            QSKIP("dbus-daemon is not installed");
        const QString why = bus.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        bus.saver()->setSilent(true);
        QVERIFY(bus.publish(QStringLiteral("/org/freedesktop/ScreenSaver")));
        QVERIFY(bus.publish(QStringLiteral("/ScreenSaver")));
    }

    void castStartsAndStopsWithoutWaitingForTheScreenSaver()
    {
        const QString address = testenv::uniqueLoopbackAddress();
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start(), qPrintable(sim.output()));
        EngineCaster cast(address);
        QElapsedTimer clock;
        clock.start();
        cast.engine.KSStartStreaming();
        while (!cast.engine.KSGetStreamingStatus() && clock.elapsed() < 20000)
            QThread::msleep(5);
        const qint64 statusMs = clock.elapsed();
        QVERIFY(cast.events.waitFor(STREAM_CONNECTED, 1, 20000));
        const qint64 connectedMs = cast.events.events().constFirst().atMs;
        qInfo("status 1 after %lld ms, event 0 after %lld ms", statusMs, connectedMs);
        QVERIFY2(statusMs <= StatusBoundMs, qPrintable(QString::number(statusMs)));
        QVERIFY2(connectedMs <= ConnectedBoundMs, qPrintable(QString::number(connectedMs)));
        // It was asked (on one path, or on both once the first timed out)
        // and has not answered.
        QTRY_VERIFY(!bus.saver()->calls().isEmpty());
        for (const QString &call : bus.saver()->calls())
            QCOMPARE(call, QStringLiteral("Inhibit BrivanoClient Casting the screen"));

        clock.restart();
        cast.engine.KSStopStreaming();
        QVERIFY2(clock.elapsed() <= StopBoundMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!cast.engine.KSGetStreamingStatus());
        QCOMPARE(cast.events.codes(), QList<int>({STREAM_CONNECTED, STREAM_STOPPED}));
    }
};

QTEST_GUILESS_MAIN(PowerInhibitCastTest)
#include "tst_powerinhibit_cast.moc"
