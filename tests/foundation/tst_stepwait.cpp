/*
 * Checks StepWait::until, which polls a done check and a stop check each step until one of them is
 * true or the timeout passes. Each row says when each check turns true and bounds the time the
 * wait may take.
 */
#include "StepWait.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>

// Lets the result enum be a test-data column that QFETCH can read.
Q_DECLARE_METATYPE(StepWait::Result)

class StepWaitTest : public QObject
{
    Q_OBJECT

private slots:
    // When each of done() and the stop check turns true (-1: never), the
    // outcome and how long the wait may take.
    void until_data()
    {
        QTest::addColumn<int>("doneAfterMs");
        QTest::addColumn<int>("stopAfterMs");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<StepWait::Result>("result");
        QTest::addColumn<int>("atLeastMs");
        QTest::addColumn<int>("belowMs");

        QTest::newRow("done at once, no sleep") << 0 << -1 << 5000 << 100 << StepWait::Result::Done << 0 << 50;
        // Done turns true at 150 ms with 50 ms steps, so the wait ends at or after 150 ms and well
        // under 1000.
        QTest::newRow("done within a step of coming true")
            << 150 << -1 << 5000 << 50 << StepWait::Result::Done << 150 << 1000;
        // What the wait was for counts before a stop that came with it.
        QTest::newRow("done wins over a stop") << 0 << 0 << 5000 << 100 << StepWait::Result::Done << 0 << 50;
        QTest::newRow("stop ends the wait") << -1 << 150 << 5000 << 50 << StepWait::Result::Stopped << 150 << 1000;
        // Neither check turns true, so the 200 ms timeout decides.
        QTest::newRow("time runs out") << -1 << -1 << 200 << 50 << StepWait::Result::TimedOut << 200 << 1000;
        // A longer step would let a stop wait past the rule's 100 ms.
        QTest::newRow("a step never exceeds the rule's")
            << -1 << 150 << 5000 << 5000 << StepWait::Result::Stopped << 150 << 1000;
    }

    void until()
    {
        QFETCH(int, doneAfterMs);
        QFETCH(int, stopAfterMs);
        QFETCH(int, timeoutMs);
        QFETCH(int, stepMs);
        QFETCH(StepWait::Result, result);
        QFETCH(int, atLeastMs);
        QFETCH(int, belowMs);

        QElapsedTimer clock;
        clock.start();
        // A negative time means never, so -1 keeps that check false for the whole wait.
        const auto after = [&clock](int ms) { return ms >= 0 && clock.elapsed() >= ms; };
        const StepWait::Result got = StepWait::until([&] { return after(doneAfterMs); },
                                                     [&] { return after(stopAfterMs); }, timeoutMs, stepMs);
        const qint64 took = clock.elapsed();
        QCOMPARE(got, result);
        QVERIFY2(took >= atLeastMs && took < belowMs, qPrintable(QString::number(took)));
    }

    void withoutDoneTheWaitLastsItsTime()
    {
        QElapsedTimer clock;
        clock.start();
        // Both checks are empty functions, so the wait can only end by running out its 150 ms.
        QCOMPARE(StepWait::until({}, {}, 150, 50), StepWait::Result::TimedOut);
        QVERIFY(clock.elapsed() >= 150);
    }
};

QTEST_GUILESS_MAIN(StepWaitTest)
#include "tst_stepwait.moc"
