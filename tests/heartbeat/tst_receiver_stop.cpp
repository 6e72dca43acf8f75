/*
 * Runs the engine against a receiver simulator that sends the row's command on the mirror command
 * channel 300 ms in and then closes the session by fault. The test waits for the simulator's
 * record of the sent command, then for the engine's STREAM_STOPPED_BY_RECEIVER event and a zero
 * status. It then waits past a reconnect and checks that the stop was final.
 */
#include "EngineCaster.h"
#include "KSWindowsSDK.h"
#include "ReceiverSimulator.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QtTest>

// The receiver's stop on the command channel ends the whole streaming when
// its session ends.
class ReceiverStopTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient")); }

    void stopCommandThenClosedSession_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("interrupt") << "INTERRUPT_MIRROR";
        QTest::newRow("stop") << "xxSTOP_MIRRORyy";
    }

    void stopCommandThenClosedSession()
    {
        QFETCH(QString, command);
        const QString address = testenv::uniqueLoopbackAddress();
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start({"--mirror-command", command, "--mirror-command-after", "300", "--fault", "close-session=3"}),
                 qPrintable(sim.output()));
        EngineCaster cast(address);
        cast.engine.KSStartStreaming();

        QVERIFY(sim.waitForRecords(QStringLiteral("command"), QStringLiteral("sent"), 1, 8000));
        QVERIFY(cast.events.waitFor(STREAM_STOPPED_BY_RECEIVER, 1, 10000));
        QVERIFY(ReceiverSimulator::waitUntil([&] { return cast.param.status.load() == 0; }, 3000));
        QTest::qWait(4500); // longer than a reconnect wait
        QCOMPARE(cast.events.codes(), QList<int>({STREAM_CONNECTED, STREAM_STOPPED_BY_RECEIVER}));
        // A single connect record shows the engine never dialled the receiver again after the
        // stop.
        QCOMPARE(sim.records(QStringLiteral("session"), QStringLiteral("connect")).size(), 1);
        QVERIFY(!cast.engine.KSGetStreamingStatus());
        cast.engine.KSStopStreaming();
    }
};

QTEST_GUILESS_MAIN(ReceiverStopTest)
#include "tst_receiver_stop.moc"
