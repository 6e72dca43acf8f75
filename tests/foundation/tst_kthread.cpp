#include "KThread.h"
#include "WorkerFlags.h"
#include "desktop_thread.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>
#include <functional>

namespace {

class FunctionThread : public KThread
{
public:
    explicit FunctionThread(std::function<void(FunctionThread &)> body)
        : m_body(std::move(body))
    {
    }
    std::atomic<int> runs{0};
    std::atomic<bool> sawStopWhileBusy{false};

protected:
    void run() override
    {
        ++runs;
        m_body(*this);
    }

private:
    std::function<void(FunctionThread &)> m_body;
};

// Runs f on another thread and fails the test if it takes longer than ms.
bool finishesWithin(int ms, const std::function<void()> &f)
{
    QFuture<void> done = QtConcurrent::run(f);
    QElapsedTimer timer;
    timer.start();
    while (!done.isFinished()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// How long the late workers' start() waits before giving up on the thread.
constexpr int ShortStartTimeoutMs = 50;

// The routine of a late worker: counts the turns of its loop, which it
// leaves after a few seconds at the latest so that a stop that fails to
// reach it fails the test instead of hanging it.
template <class Worker>
void loopWhileWorking(Worker &worker)
{
    QElapsedTimer looping;
    looping.start();
    while (worker.isWorking() && looping.elapsed() < 3000) {
        ++worker.turns;
        QThread::msleep(5);
    }
}

// Workers whose thread comes up only when the test lets it: the bases
// connect started() to doWork() by its signature, so this slot of the same
// signature is the one called, and it waits at the gate before the base's
// routine begins.
class LateKThread : public KThread
{
    Q_OBJECT
public:
    LateKThread()
        : KThread(ShortStartTimeoutMs)
    {
    }
    QSemaphore gate;
    std::atomic<int> turns{0};

public slots:
    void doWork()
    {
        gate.acquire();
        KThread::doWork();
    }

protected:
    void run() override { loopWhileWorking(*this); }
};

class LateEngineThread : public desktop_thread
{
    Q_OBJECT
public:
    LateEngineThread()
        : desktop_thread(ShortStartTimeoutMs)
    {
    }
    QSemaphore gate;
    std::atomic<int> turns{0};

public slots:
    void doWork()
    {
        gate.acquire();
        desktop_thread::doWork();
    }

protected:
    void run() override { loopWhileWorking(*this); }
};

// start() gives up on a thread that has not come up; the stop that follows
// must still reach the routine when it finally begins.
template <class Worker>
void checkStopBeforeALateStartWins()
{
    Worker worker;
    worker.start();
    QVERIFY(!worker.isWorking());
    QFuture<void> stopped = QtConcurrent::run([&] { worker.stop(); });
    // The stop is recorded at once; the routine begins well after it.
    QThread::msleep(100);
    worker.gate.release();
    QElapsedTimer waited;
    waited.start();
    stopped.waitForFinished();
    QVERIFY2(waited.elapsed() < 1500, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(worker.turns.load(), 0);
    QVERIFY(!worker.isWorking());
}

} // namespace

class KThreadTest : public QObject
{
    Q_OBJECT

private slots:
    void stopBeforeStartReturnsAtOnce()
    {
        FunctionThread worker([](FunctionThread &) {});
        QVERIFY(finishesWithin(1000, [&] { worker.stop(); }));
        QCOMPARE(worker.runs.load(), 0);
    }

    void runThatReturnsAtOnceStillLastsTheMinimumTime()
    {
        FunctionThread worker([](FunctionThread &) {});
        QElapsedTimer timer;
        timer.start();
        worker.start();
        QCOMPARE(worker.runs.load(), 1);
        worker.stop();
        QVERIFY(timer.elapsed() >= 100);
        QVERIFY(!worker.isWorking());
    }

    void stopEndsALoopingRunAndIsWorkingTurnsFalse()
    {
        std::atomic<bool> looping{false};
        FunctionThread worker([&](FunctionThread &self) {
            looping = true;
            while (self.isWorking())
                QThread::msleep(5);
            // The request is visible while run() is still busy.
            self.sawStopWhileBusy = !self.isWorking();
            QThread::msleep(50);
        });
        worker.start();
        QTRY_VERIFY(looping.load());
        QVERIFY(worker.isWorking());
        QVERIFY(finishesWithin(2000, [&] { worker.stop(); }));
        QVERIFY(worker.sawStopWhileBusy.load());
        QVERIFY(!worker.isWorking());
    }

    void stopRacingARunThatEndsByItselfNeverHangs()
    {
        // run() ends on its own at about the moment stop() is called; the
        // stop must still return whichever side wins.
        for (int i = 0; i < 30; ++i) {
            const int runMs = 100 + (i % 6) * 10;
            FunctionThread worker([runMs](FunctionThread &) { QThread::msleep(runMs); });
            worker.start();
            QThread::msleep(runMs - 20 + (i % 5) * 10);
            QVERIFY2(finishesWithin(3000, [&] { worker.stop(); }), qPrintable(QString::number(i)));
            QVERIFY(!worker.isWorking());
        }
    }

    void stopBeforeALateStartWins_data()
    {
        QTest::addColumn<QString>("base");
        QTest::newRow("KThread") << "KThread";
        QTest::newRow("desktop_thread") << "desktop_thread";
    }

    void stopBeforeALateStartWins()
    {
        QFETCH(QString, base);
        if (base == QLatin1String("KThread"))
            checkStopBeforeALateStartWins<LateKThread>();
        else
            checkStopBeforeALateStartWins<LateEngineThread>();
    }

    // The flags of a worker that is started again, as its starter sees them
    // (prepareStart, then stops and the routine's begin and end in the order
    // of each row).
    void flagsOfAStartedAgainWorker_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("workingAtLastBegin");
        // A stop of a worker that never started left its request behind.
        QTest::newRow("stopped before it ever started") << "stop prepare begin" << true;
        // An ended first run must not make the stop of a late second start
        // look already served.
        QTest::newRow("stop before a late second start") << "prepare begin end prepare stop begin" << false;
        QTest::newRow("second run after a stopped first") << "prepare begin end stop prepare begin" << true;
    }

    void flagsOfAStartedAgainWorker()
    {
        QFETCH(QString, steps);
        QFETCH(bool, workingAtLastBegin);
        WorkerFlags flags;
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("prepare"))
                flags.prepareStart();
            else if (step == QLatin1String("begin"))
                flags.begin();
            else if (step == QLatin1String("end"))
                flags.end();
            else if (step == QLatin1String("stop"))
                QVERIFY(finishesWithin(1000, [&] { flags.requestStopAndWait(); }));
        }
        QCOMPARE(flags.isWorking(), workingAtLastBegin);
    }
};

QTEST_GUILESS_MAIN(KThreadTest)
#include "tst_kthread.moc"
