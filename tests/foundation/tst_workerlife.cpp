#include "WorkerLife.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// What the routine leaves behind, kept apart from the worker so that it can
// be read after the worker is gone.
struct Trace {
    QSemaphore woken;
    std::atomic<int> turns{0};
    std::atomic<bool> returned{false};
    // A wait woken before the request is set may block again.
    std::atomic<bool> wokenBeforeTheRequest{false};
};

// Long enough that a routine the stop does not wake outlasts every limit
// below, so the test fails instead of passing by the wait running out.
constexpr int BlockMs = 20000;
// What every start, stop or destruction that must not wait may take.
constexpr int StepLimitMs = 3000;

// A worker as the engine writes them: the routine comes up after lateMs,
// begins, does one turn unless a stop came first, blocks in a wait that only
// its waker ends, and ends.
class Worker : public QObject
{
    Q_OBJECT
public:
    Worker(Trace &trace, int lateMs, bool blocks)
        : m_trace(trace)
        , m_lateMs(lateMs)
        , m_blocks(blocks)
        , life(*this)
    {
        life.addWaker([this, &trace] {
            if (!life.stopRequested())
                trace.wokenBeforeTheRequest = true;
            trace.woken.release();
        });
    }

public slots:
    void doWork()
    {
        QThread::msleep(unsigned(m_lateMs));
        life.begin();
        if (!life.stopRequested()) {
            ++m_trace.turns;
            // Each wake is checked against the request, as a real wait does:
            // a wake left over from a stop before the start blocks no less.
            while (m_blocks && !life.stopRequested() && m_trace.woken.tryAcquire(1, BlockMs)) {
            }
        }
        life.end();
        m_trace.returned = true;
    }

private:
    Trace &m_trace;
    const int m_lateMs;
    const bool m_blocks;

public:
    WorkerLife life;
};

} // namespace

class WorkerLifeTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row drives one worker through its steps: start, stop, destroy.
    void life_data()
    {
        QTest::addColumn<int>("lateMs");
        QTest::addColumn<bool>("blocks");
        QTest::addColumn<int>("startTimeoutMs");
        QTest::addColumn<QString>("steps");
        // What each start returns, in order.
        QTest::addColumn<QString>("starts");
        QTest::addColumn<int>("turns");

        // A start that returned before the routine began would find it not
        // running.
        QTest::newRow("start returns only once the routine runs") << 300 << true << 5000 << "start stop" << "1" << 1;
        // A routine so short that no poll sees it run has still begun: the
        // start must not wait out its whole time.
        QTest::newRow("start returns once a short routine has ended") << 0 << false << 5000 << "start stop" << "1" << 1;
        QTest::newRow("stop wakes a blocked wait and joins") << 0 << true << 5000 << "start stop" << "1" << 1;
        QTest::newRow("stop before start") << 0 << true << 5000 << "stop start stop" << "1" << 1;
        QTest::newRow("destroy without stop") << 0 << true << 5000 << "start destroy" << "1" << 1;
        QTest::newRow("start twice") << 0 << true << 5000 << "start start stop" << "1 1" << 1;
        // The routine comes up after its start gave up: the stop is waiting
        // for it when it begins.
        QTest::newRow("stop after a start that gave up") << 500 << true << 50 << "start stop" << "0" << 0;
    }

    void life()
    {
        QFETCH(int, lateMs);
        QFETCH(bool, blocks);
        QFETCH(int, startTimeoutMs);
        QFETCH(QString, steps);
        QFETCH(QString, starts);
        QFETCH(int, turns);

        Trace trace;
        auto worker = std::make_unique<Worker>(trace, lateMs, blocks);
        QStringList started;
        bool everStarted = false;
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            QElapsedTimer took;
            took.start();
            if (step == QLatin1String("start")) {
                const bool ok = worker->life.start(startTimeoutMs);
                started << QString::number(ok);
                everStarted = true;
                // A blocked routine runs until stopped.
                if (ok && blocks)
                    QVERIFY(worker->life.isRunning());
            } else if (step == QLatin1String("stop")) {
                worker->life.stop();
                QVERIFY(!worker->life.isRunning());
                if (everStarted) {
                    QVERIFY(trace.returned.load());
                    QVERIFY(worker->thread()->isFinished());
                }
            } else if (step == QLatin1String("destroy")) {
                worker.reset();
                QVERIFY(trace.returned.load());
            }
            QVERIFY2(took.elapsed() < lateMs + StepLimitMs, qPrintable(step + QLatin1Char(' ')
                                                                      + QString::number(took.elapsed())));
        }
        QCOMPARE(started.join(QLatin1Char(' ')), starts);
        QCOMPARE(trace.turns.load(), turns);
        QVERIFY(!trace.wokenBeforeTheRequest.load());
    }
};

QTEST_GUILESS_MAIN(WorkerLifeTest)
#include "tst_workerlife.moc"
