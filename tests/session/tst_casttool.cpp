/*
 * Runs the castwell-cast command-line tool against a ReceiverSimulator and checks its exact
 * standard output, its exit code and the requests the simulator saw. It covers a timed cast, one
 * ended by SIGINT, a receiver that refuses connections, and bad arguments.
 */
#include "ReceiverSimulator.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

class CastToolTest : public QObject
{
    Q_OBJECT

    QByteArray runCast(const QStringList &args, int *exitCode)
    {
        // Returns standard output only, with the exit code through the pointer.
        QProcess cast;
        cast.start(testenv::binary(QStringLiteral("castwell-cast")), args);
        // After 30 s the tool is killed; a kill or crash is reported as -1, so it never looks like
        // a real exit code.
        if (!cast.waitForFinished(30000))
            cast.kill();
        *exitCode = cast.exitStatus() == QProcess::NormalExit ? cast.exitCode() : -1;
        return cast.readAllStandardOutput();
    }

private slots:
    void timedCastPrintsItsEventsAndStops()
    {
        ReceiverSimulator sim;
        QVERIFY2(sim.start(), qPrintable(sim.output()));
        int code = -1;
        // With "--seconds 3" the tool must stop by itself and exit 0 after printing its full event
        // sequence.
        const QByteArray out = runCast({"--receiver", sim.bindAddress(), "--seconds", "3"}, &code);
        QCOMPARE(out, QByteArray("starting\nevent 0 -\nevent 1 -\nstopped\n"));
        QCOMPARE(code, 0);
        // Exactly one TEARDOWN shows the session was closed once, not skipped or repeated.
        QCOMPARE(sim.requests(QStringLiteral("TEARDOWN")).size(), 1);
    }

    void signalEndsTheCastCleanly()
    {
        ReceiverSimulator sim;
        QVERIFY2(sim.start(), qPrintable(sim.output()));
        QProcess cast;
        cast.start(testenv::binary(QStringLiteral("castwell-cast")), {"--receiver", sim.bindAddress()});
        // Waiting for the first OPTIONS request ensures the tool has reached the receiver before
        // the signal, so the test checks shutdown of a live session, not of startup.
        QVERIFY(sim.waitForRequests(QStringLiteral("OPTIONS"), 1, 10000));
        ::kill(pid_t(cast.processId()), SIGINT);
        QVERIFY(cast.waitForFinished(15000));
        QCOMPARE(cast.exitCode(), 0);
        QCOMPARE(cast.readAllStandardOutput(), QByteArray("starting\nevent 0 -\nevent 1 -\nstopped\n"));
    }

    void unreachableReceiverIsReportedAsReconnects()
    {
        ReceiverSimulator sim;
        // The refuse fault makes connections fail, so the tool's output must show it reconnecting
        // and then stopping normally.
        QVERIFY2(sim.start({"--fault", "refuse"}), qPrintable(sim.output()));
        int code = -1;
        const QByteArray out = runCast({"--receiver", sim.bindAddress(), "--seconds", "2"}, &code);
        QCOMPARE(out, QByteArray("starting\nevent 3 0\nstopped\n"));
        QCOMPARE(code, 0);
    }

    void badArgumentsFail_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no receiver") << QStringList();
        QTest::newRow("host name") << QStringList{"--receiver", "receiver.local"};
        QTest::newRow("bad seconds") << QStringList{"--receiver", "127.0.0.1", "--seconds", "x"};
        QTest::newRow("bad window") << QStringList{"--receiver", "127.0.0.1", "--window", "0"};
    }
    // Every bad-argument row must print nothing on standard output and exit with code 2, even with
    // no receiver running.
    void badArgumentsFail()
    {
        QFETCH(QStringList, args);
        int code = -1;
        QCOMPARE(runCast(args, &code), QByteArray());
        QCOMPARE(code, 2);
    }
};

QTEST_GUILESS_MAIN(CastToolTest)
#include "tst_casttool.moc"
