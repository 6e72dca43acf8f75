// The connection keeper against the simulated receiver across the network
// lab: its status codes, its once-a-second poll and how quickly it stops.
#include "LabEnvironment.h"
#include "LogHub.h"
#include "NetworkGuard.h"
#include "ReceiverSimulator.h"
#include "desktop_connect_manager.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QMutex>
#include <QtTest>

#include <memory>

namespace {

// Port whose incoming SYNs the lab drops on the receiver in the unreachable cases, so the keeper's
// connect gets neither an answer nor a refusal.
constexpr quint16 TextPort = 8121;

// The codes as the GUI thread receives them, with the time of arrival.
class StatusLog : public QObject
{
public:
    // Times are milliseconds since this log was built, one per code in the same order, so
    // times.at(1) - times.at(0) is the wait between the first two codes.
    explicit StatusLog(desktop_connect_manager &keeper)
    {
        clock.start();
        connect(&keeper, &desktop_connect_manager::report_status_signal, this, [this](int code) {
            codes.append(code);
            times.append(clock.elapsed());
        });
    }
    QList<int> codes;
    QList<qint64> times;
    QElapsedTimer clock;
};

// Gathers every log line the hub delivers, with the list guarded by a mutex that contains also
// takes.
class LogLines : public QsLogging::Destination
{
public:
    void write(const QString &line, QsLogging::LogLevel) override
    {
        QMutexLocker lock(&mutex);
        lines.append(line);
    }
    bool isValid() override { return true; }
    // Asks the hub to flush first, with a 5000 ms limit, so lines logged before the call are in
    // the list when it is searched.
    bool contains(const QString &text)
    {
        QsLogging::LogHub::instance().flush(5000);
        QMutexLocker lock(&mutex);
        return !lines.filter(text).isEmpty();
    }

private:
    QMutex mutex;
    QStringList lines;
};

// The poll messages the simulator recorded, in its order, with every other command left out.
QList<QJsonObject> polls(const ReceiverSimulator &sim)
{
    QList<QJsonObject> out;
    for (const QJsonObject &m : sim.records("text", "message")) {
        if (m.value("command").toString() == QLatin1String("GETPASSWORDCONFIG"))
            out.append(m);
    }
    return out;
}

// Milliseconds spent inside stop(), used to bound how long stopping blocks.
qint64 stopTime(desktop_connect_manager &keeper)
{
    QElapsedTimer t;
    t.start();
    keeper.stop();
    return t.elapsed();
}

} // namespace

class TestKeeper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void unreachableFailsAfterTheConnectWait();
    void stopDuringConnectReturnsSoon();
    void answeringReceiverStaysConnected();
    void silentReceiverIsLost();
    void closingReceiverIsLost();

private:
    std::unique_ptr<ReceiverSimulator> startSim(const QStringList &args);
    QSharedPointer<LogLines> m_log;
};

void TestKeeper::initTestCase()
{
    m_log.reset(new LogLines);
    QsLogging::LogHub::instance().setLoggingLevel(QsLogging::TraceLevel);
    QsLogging::LogHub::instance().addDestination(m_log);
}

// Runs after every test, so a SYN drop set by one test never carries into the next.
void TestKeeper::cleanup()
{
    QString why;
    QVERIFY2(testenv::lab::clearSynDrops(&why), qPrintable(why));
}

// The simulator runs in the receiver namespace at the lab's rx address; a failed start only warns
// with its output, and callers check isRunning.
std::unique_ptr<ReceiverSimulator> TestKeeper::startSim(const QStringList &args)
{
    auto sim = std::make_unique<ReceiverSimulator>(testenv::lab::rxAddress().toString());
    sim->setInReceiverNamespace(true);
    if (!sim->start(args))
        qWarning("%s", qPrintable(sim->output()));
    return sim;
}

void TestKeeper::unreachableFailsAfterTheConnectWait()
{
    CASTWELL_REQUIRE_ISOLATED_NETWORK();
    QString why;
    QVERIFY2(testenv::lab::dropSynOnRx(TextPort, &why), qPrintable(why));

    desktop_connect_manager keeper(testenv::lab::rxAddress().toString());
    StatusLog status(keeper);
    keeper.start();
    // Codes 1 and 2 must arrive within 8 s, the second at least 3500 ms after the first, so the
    // failure comes only once the connect wait is over.
    QTRY_COMPARE_WITH_TIMEOUT(status.codes, (QList<int>{1, 2}), 8000);
    QVERIFY2(status.times.at(1) - status.times.at(0) >= 3500, "gave up before the connect wait was over");
    keeper.stop();
}

void TestKeeper::stopDuringConnectReturnsSoon()
{
    CASTWELL_REQUIRE_ISOLATED_NETWORK();
    QString why;
    QVERIFY2(testenv::lab::dropSynOnRx(TextPort, &why), qPrintable(why));

    desktop_connect_manager keeper(testenv::lab::rxAddress().toString());
    StatusLog status(keeper);
    keeper.start();
    // Code 1 shows the keeper is connecting; 300 ms more puts it inside the unanswered connect,
    // where stop must return within 2000 ms and, 200 ms on, no further code may appear.
    QTRY_COMPARE(status.codes, QList<int>{1});
    QTest::qWait(300);
    QVERIFY(stopTime(keeper) < 2000);
    QTest::qWait(200);
    QCOMPARE(status.codes, QList<int>{1});
}

void TestKeeper::answeringReceiverStaysConnected()
{
    CASTWELL_REQUIRE_ISOLATED_NETWORK();
    const auto sim = startSim({});
    QVERIFY(sim->isRunning());

    desktop_connect_manager keeper(testenv::lab::rxAddress().toString());
    StatusLog status(keeper);
    keeper.start();
    QTRY_COMPARE(status.codes, (QList<int>{1, 3}));
    // Waits up to 6000 ms for four replies, then checks that answered polls added no code after 1
    // and 3.
    QVERIFY(sim->waitForRecords("text", "reply", 4, 6000));
    QCOMPARE(status.codes, (QList<int>{1, 3}));

    const QList<QJsonObject> sent = polls(*sim);
    QVERIFY(sent.size() >= 4);
    // Each poll carries this machine's host name as Latin-1 with CR and LF removed, the same
    // stripping the message builder applies.
    QByteArray host = QHostInfo::localHostName().toLatin1();
    host.replace('\r', "").replace('\n', "");
    for (int i = 0; i < sent.size(); ++i) {
        QCOMPARE(ReceiverSimulator::raw(sent.at(i)), "GETPASSWORDCONFIG\r\n" + host + "\r\n");
        if (i > 0) {
            // Gaps between recorded times must be 900 to 1600, so the poll stays near once a
            // second without bunching or stalling.
            const double gap = sent.at(i).value("t").toDouble() - sent.at(i - 1).value("t").toDouble();
            QVERIFY2(gap >= 900 && gap <= 1600, qPrintable(QString::number(gap)));
        }
    }

    // Stopping a connected keeper must take under 600 ms, close the connection the simulator sees
    // and report no further code.
    QVERIFY(stopTime(keeper) < 600);
    QVERIFY(sim->waitForRecords("text", "disconnect"));
    QTest::qWait(200);
    QCOMPARE(status.codes, (QList<int>{1, 3}));
}

void TestKeeper::silentReceiverIsLost()
{
    CASTWELL_REQUIRE_ISOLATED_NETWORK();
    // With a silent password config the simulator never answers polls, and the keeper must go from
    // 3 to 17 no sooner than 4000 ms and log its time-out.
    const auto sim = startSim({"--password-config", "silent"});
    QVERIFY(sim->isRunning());

    desktop_connect_manager keeper(testenv::lab::rxAddress().toString());
    StatusLog status(keeper);
    keeper.start();
    QTRY_COMPARE_WITH_TIMEOUT(status.codes, (QList<int>{1, 3, 17}), 10000);
    QVERIFY2(status.times.at(2) - status.times.at(1) >= 4000, "lost before ten misses");
    QVERIFY(m_log->contains(QStringLiteral("desktop_connect_manager timeout...")));
    keeper.stop();
}

void TestKeeper::closingReceiverIsLost()
{
    CASTWELL_REQUIRE_ISOLATED_NETWORK();
    // With "close:1" the simulator records just one poll, and the keeper reports 17 within 3 s,
    // well under the 4000 ms a silent receiver takes.
    const auto sim = startSim({"--password-config", "close:1"});
    QVERIFY(sim->isRunning());

    desktop_connect_manager keeper(testenv::lab::rxAddress().toString());
    StatusLog status(keeper);
    keeper.start();
    QTRY_COMPARE_WITH_TIMEOUT(status.codes, (QList<int>{1, 3, 17}), 3000);
    keeper.stop();
    QCOMPARE(polls(*sim).size(), 1);
}

QTEST_GUILESS_MAIN(TestKeeper)
#include "tst_keeper.moc"
