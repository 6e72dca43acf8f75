#include "KThread.h"

#include <QElapsedTimer>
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
};

QTEST_GUILESS_MAIN(KThreadTest)
#include "tst_kthread.moc"
