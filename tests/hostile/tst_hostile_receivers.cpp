// The whole client (castwell-cast) against a receiver with one fault per row:
// whatever the receiver does, the client must neither crash nor swell, must
// end promptly on SIGTERM, and must not tear down a session that still works.
#include "LabEnvironment.h"
#include "NetworkGuard.h"
#include "ReceiverSimulator.h"
#include "ScreenAnimator.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <functional>

namespace {

// What a row checks beyond the checks every row makes.
enum class Expect {
    Nothing,
    // The session came up and never reconnected (no event 3).
    NoReconnect,
    // As NoReconnect, and the receiver's video stall came and went without
    // a second video connection.
    StallOutlasted,
    // As StallOutlasted, and pictures arrived again after the stall; the
    // cast runs until they have, for at most the row's cast time.
    StallOutlastedAndResumed,
};

// What a row asks of the run beyond its Expect; flags.
enum Extra {
    // The client runs the heartbeat too.
    RunHeartbeat = 1,
    // At most one receiver command event (5 or 6) per heartbeat answer.
    OneEventPerBeat = 2 | RunHeartbeat,
    // A few Warn lines a second at most, whatever the receiver sends.
    FewWarnings = 4,
};

// A line the engine's log must hold: the audio SETUP reply's ports taken.
const char *const PortsTaken = "Mouse port:  51050 ";

struct Row {
    QStringList simulatorArgs;
    // SIGTERM goes to the client after this long.
    int castMs = 3000;
    // From SIGTERM to the client's "stopped" line (the engine has stopped).
    int stopBoundMs = 1000;
    Expect expect = Expect::Nothing;
    // Cast to an address of the lab that nobody holds: every connect hangs
    // until the address is found unreachable.
    bool nobodyThere = false;
    int extra = 0;
    // Text that a line of the engine's log must hold; empty for none.
    QString logLine = QString();
    // When above 0: on at least portsConnections connections the audio
    // SETUP reply's ports were taken, on every one within this of its start.
    int portsBoundMs = 0;
    int portsConnections = 1;
};

// From a connection's start to its pointer and audio ports: two SETUP
// exchanges and the video worker's start (well under 200 ms unloaded). A
// reply held for its whole wait takes 2000 ms; a slow machine stays below.
constexpr int PortsBoundMs = 1500;

// FewWarnings: Warn lines per second of the run, all kinds together.
constexpr int MaxWarnLinesPerSecond = 10;

// Slack on every stop bound for a loaded machine.
constexpr int StopSlackMs = 500;
// Under AddressSanitizer every step is slower, the leak check scans the whole
// heap between the "stopped" line and the exit, and freed memory waits in
// quarantine; that build gets wider bounds for what the normal build checks
// as stated.
#if defined(__SANITIZE_ADDRESS__)
constexpr int SanitizedTimeFactor = 3;
constexpr int SanitizedMemoryFactor = 2;
constexpr int ExitAfterStoppedMs = 15000;
#else
constexpr int SanitizedTimeFactor = 1;
constexpr int SanitizedMemoryFactor = 1;
// Once "stopped" is out, only the process's own teardown is left. A wait on
// the receiver there would last at least the shortest wait the receiver can
// stretch (2000 ms for a reply), so this bound still catches one, with room
// for a loaded machine (689 ms was measured at a load of 45 on 8 cores).
constexpr int ExitAfterStoppedMs = 1500;
#endif
constexpr qint64 PeakMemoryKiB = 300 * 1024 * SanitizedMemoryFactor;
// A stop while a video write waits for the receiver.
constexpr int WaitPendingStopMs = 3500;

// VmHWM of a live process in KiB, 0 when it is gone.
qint64 peakMemoryKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("VmHWM:\\s*(\\d+) kB")).match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// The client's run: its output, peak memory, and how long after SIGTERM it
// printed "stopped" and exited.
struct CastRun {
    QByteArray output;
    // The engine's log (standard error with --verbose).
    QByteArray log;
    qint64 runMs = 0;
    qint64 peakKiB = 0;
    qint64 stoppedMs = -1;
    qint64 exitMs = -1;
    bool exitedCleanly = false;
    QString exitText;
};

// Whether the process has its SIGTERM handler in place (SigCgt in /proc).
bool catchesSigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("SigCgt:\\s*([0-9a-f]+)")).match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() && (m.captured(1).toULongLong(nullptr, 16) >> (SIGTERM - 1) & 1u);
}

// Start-up on a loaded machine (the sanitizer job runs many tests at once)
// may take seconds; the row's cast time counts from when the client is ready.
constexpr int StartUpLimitMs = 30000;

// sessionFirst: the row's cast time counts from the session's event 0;
// castDone, checked a few times a second, may end it early.
CastRun runCast(const QString &receiver, int castMs, int stopWaitMs, bool sessionFirst, const QStringList &castArgs,
                const std::function<bool()> &castDone)
{
    CastRun run;
    QProcess cast;
    QElapsedTimer running;
    running.start();
    // --seconds only as a back-stop: the row ends it with SIGTERM.
    cast.start(testenv::binary(QStringLiteral("castwell-cast")),
               QStringList{QStringLiteral("--receiver"), receiver, QStringLiteral("--seconds"),
                           QString::number((castMs + StartUpLimitMs) / 1000 + 60)}
                   + castArgs);
    if (!cast.waitForStarted(5000)) {
        run.exitText = cast.errorString();
        return run;
    }
    const qint64 pid = cast.processId();
    const auto waitWhile = [&](int ms, const std::function<bool()> &more) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms && cast.state() == QProcess::Running && more()) {
            run.peakKiB = qMax(run.peakKiB, peakMemoryKiB(pid));
            cast.waitForFinished(20);
            run.output += cast.readAllStandardOutput();
            run.log += cast.readAllStandardError();
        }
    };
    waitWhile(StartUpLimitMs, [&] { return !catchesSigterm(pid); });
    if (sessionFirst)
        waitWhile(StartUpLimitMs, [&] { return !run.output.contains("event 0 -\n"); });
    QElapsedTimer sinceCheck;
    sinceCheck.start();
    waitWhile(castMs, [&] {
        if (!castDone || sinceCheck.elapsed() < 250)
            return true;
        sinceCheck.restart();
        return !castDone();
    });
    if (cast.state() != QProcess::Running) {
        run.exitText = QStringLiteral("ended by itself");
        run.output += cast.readAllStandardOutput();
        return run;
    }
    ::kill(pid_t(pid), SIGTERM);
    QElapsedTimer stopping;
    stopping.start();
    while (cast.state() == QProcess::Running && stopping.elapsed() < stopWaitMs) {
        run.peakKiB = qMax(run.peakKiB, peakMemoryKiB(pid));
        cast.waitForFinished(20);
        run.output += cast.readAllStandardOutput();
        run.log += cast.readAllStandardError();
        if (run.stoppedMs < 0 && run.output.endsWith("stopped\n"))
            run.stoppedMs = stopping.elapsed();
    }
    if (cast.state() == QProcess::Running) {
        cast.kill();
        cast.waitForFinished(5000);
        run.exitText = QStringLiteral("still running %1 ms after SIGTERM").arg(stopWaitMs);
    } else {
        run.exitMs = stopping.elapsed();
        run.exitedCleanly = cast.exitStatus() == QProcess::NormalExit && cast.exitCode() == 0;
        run.exitText = QStringLiteral("exit status %1, code %2").arg(cast.exitStatus()).arg(cast.exitCode());
    }
    run.output += cast.readAllStandardOutput();
    run.log += cast.readAllStandardError();
    run.runMs = running.elapsed();
    if (run.stoppedMs < 0 && run.output.endsWith("stopped\n"))
        run.stoppedMs = run.exitMs;
    return run;
}

// Pictures decoded on the video connection after the simulator read it again.
bool videoResumed(const ReceiverSimulator &sim)
{
    bool resumed = false;
    for (const QJsonObject &r : sim.records(QStringLiteral("video"))) {
        const QString event = r.value(QStringLiteral("event")).toString();
        if (event == QLatin1String("resume"))
            resumed = true;
        else if (resumed && event == QLatin1String("packet") && r.value(QStringLiteral("frames")).toInt() > 0)
            return true;
    }
    return false;
}

// Per connection in the engine's log, from its start ("Start connect to") to
// the audio SETUP reply's ports taken, for the connections that took them.
QList<qint64> portsTakenMs(const QByteArray &log)
{
    QList<qint64> out;
    QDateTime start;
    for (const QByteArray &line : log.split('\n')) {
        // The level in five characters and a blank, then the time.
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(line.mid(6, 23)),
                                                   QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        if (!at.isValid())
            continue;
        if (line.contains("Start connect to ")) {
            start = at;
        } else if (line.contains(PortsTaken) && start.isValid()) {
            out << start.msecsTo(at);
            start = QDateTime();
        }
    }
    return out;
}

// The row's Extra and log line checks.
void checkExtras(const Row &row, const CastRun &run, const ReceiverSimulator &sim)
{
    if ((row.extra & OneEventPerBeat) == OneEventPerBeat) {
        const int events = run.output.count("event 5 ") + run.output.count("event 6 ");
        const int answers = sim.records(QStringLiteral("heartbeat"), QStringLiteral("reply")).size();
        QVERIFY2(events >= 1 && events <= answers,
                 qPrintable(QStringLiteral("%1 command events from %2 heartbeat answers").arg(events).arg(answers)));
    }
    if (!row.logLine.isEmpty())
        QVERIFY2(run.log.contains(row.logLine.toLatin1()), run.log.left(4000).constData());
    if (row.portsBoundMs > 0) {
        const QList<qint64> taken = portsTakenMs(run.log);
        QString told;
        for (qint64 ms : taken)
            told += QStringLiteral(" %1").arg(ms);
        qInfo("ports taken, ms after each connection's start:%s", qPrintable(told));
        QVERIFY2(taken.size() >= row.portsConnections, qPrintable(told + QLatin1Char('\n') + run.log.left(4000)));
        for (qint64 ms : taken)
            QVERIFY2(ms >= 0 && ms <= row.portsBoundMs,
                     qPrintable(QStringLiteral("ports taken%1 ms after the connections' starts, bound %2")
                                    .arg(told)
                                    .arg(row.portsBoundMs)));
    }
    if (row.extra & FewWarnings) {
        const int warnings =
            QString::fromLatin1(run.log).split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^WARN "))).size();
        const qint64 bound = MaxWarnLinesPerSecond * (1 + run.runMs / 1000);
        QVERIFY2(warnings <= bound, qPrintable(QStringLiteral("%1 Warn lines in %2 ms").arg(warnings).arg(run.runMs)));
    }
}

} // namespace

Q_DECLARE_METATYPE(Row)

class HostileReceiversTest : public QObject
{
    Q_OBJECT

    // Keeps the screen changing, so that video frames have weight and a
    // receiver that stops reading backs TCP up within a moment.
    std::unique_ptr<ScreenAnimator> animator;

private slots:
    void initTestCase()
    {
        CASTWELL_REQUIRE_ISOLATED_NETWORK();
        animator = std::make_unique<ScreenAnimator>(QStringList{QStringLiteral("scroll")});
        QVERIFY(animator->ready());
    }

    void cleanupTestCase() { animator.reset(); }

    // One row per receiver fault: simulator arguments, cast time (then
    // SIGTERM), bound from SIGTERM to exit, and what else must hold. The 12 s
    // stall is still on at the SIGTERM, so a video write is waiting then.
    void clientSurvivesTheReceiver_data()
    {
        QTest::addColumn<Row>("row");
        QTest::newRow("normal receiver") << Row{{}, 3000, 1000, Expect::NoReconnect};
        QTest::newRow("video reader stalls 12 s")
            << Row{{"--video-stall", "12000"}, 12000, WaitPendingStopMs, Expect::StallOutlasted};
        // On a loaded machine the pictures after the stall may take a while:
        // the row waits for them, so only a stall that never ends fails it.
        QTest::newRow("video reader stalls 3 s")
            << Row{{"--video-stall", "3000"}, 30000, 1000, Expect::StallOutlastedAndResumed};
        QTest::newRow("silent session") << Row{{"--fault", "silent"}, 4000, 1000, Expect::Nothing};
        QTest::newRow("late replies") << Row{{"--fault", "late"}, 5000, 1000, Expect::Nothing};
        QTest::newRow("split replies") << Row{{"--fault", "split"}, 3000, 1000, Expect::NoReconnect};
        QTest::newRow("big reply body") << Row{{"--fault", "big-body"}, 3000, 1000, Expect::NoReconnect};
        QTest::newRow("session closed") << Row{{"--fault", "close-session"}, 5000, 1000, Expect::Nothing};
        QTest::newRow("receiver gone") << Row{{}, 1500, 1000, Expect::Nothing, true};
        QTest::newRow("property-list bomb") << Row{{"--fault", "plist-bomb"}, 3000, 1000, Expect::NoReconnect};
        QTest::newRow("replies byte by byte") << Row{{"--fault", "trickle"}, 2000, 1000, Expect::Nothing};
        QTest::newRow("replies with other CSeq") << Row{{"--fault", "cseq-ahead"}, 3000, 1000, Expect::NoReconnect};
        QTest::newRow("wheel flood") << Row{{"--control-flood", "wheel:1000"}, 3000, 1000, Expect::NoReconnect};
        QTest::newRow("control flood") << Row{{"--control-flood", "random:1000000"}, 3000, 1000, Expect::NoReconnect};
        QTest::newRow("command line without end")
            << Row{{"--command-flood", "10000000"}, 3000, 1000, Expect::NoReconnect};
        QTest::newRow("heartbeat commands flipping")
            << Row{{"--heartbeat-flip", "1000"}, 4000, 1000, Expect::Nothing, false, OneEventPerBeat | FewWarnings};
        QTest::newRow("heartbeat header lines without a colon")
            << Row{{"--heartbeat-junk-lines", "100000"}, 4000, 1000, Expect::Nothing, false, RunHeartbeat | FewWarnings};
        QTest::newRow("replies numbered 0")
            << Row{{"--fault", "cseq-zero"}, 4000, 1000, Expect::NoReconnect, false, FewWarnings, PortsTaken,
                   PortsBoundMs};
        // The receiver closes after two keep-alives; the client's numbers go
        // on over the reconnect, the receiver's start again at 0.
        QTest::newRow("replies numbered per connection from 0")
            << Row{{"--fault", "cseq-per-connection", "--fault", "close-session=2"}, 5000, 1000, Expect::Nothing,
                   false, FewWarnings, PortsTaken, PortsBoundMs, 2};
        QTest::newRow("extra replies numbered 0 while the real ones are late")
            << Row{{"--fault", "cseq-zero-stream", "--fault", "late"}, 4000, 1000, Expect::NoReconnect, false,
                   FewWarnings};
        QTest::newRow("rest of a reply after its wait")
            << Row{{"--fault", "late-remainder"}, 5000, 1000, Expect::NoReconnect, false, FewWarnings, PortsTaken};
        QTest::newRow("closed in the audio reply")
            << Row{{"--fault", "close-mid-reply"}, 5000, 1000, Expect::Nothing, false, FewWarnings,
                   "SETUP CSeq 1 cut off: the receiver closed the connection"};
    }

    void clientSurvivesTheReceiver()
    {
        QFETCH(Row, row);
        CASTWELL_REQUIRE_ISOLATED_NETWORK();
        ReceiverSimulator sim(testenv::lab::rxAddress().toString());
        sim.setInReceiverNamespace(true);
        QVERIFY2(sim.start(row.simulatorArgs), qPrintable(sim.output()));

        const int bound = (row.stopBoundMs + StopSlackMs) * SanitizedTimeFactor;
        const quint32 unheld = (testenv::lab::rxAddress().toIPv4Address() & ~0xFFu) | 99u;
        const QString receiver = row.nobodyThere ? QHostAddress(unheld).toString() : sim.bindAddress();
        QStringList castArgs;
        if (row.extra & RunHeartbeat)
            castArgs << QStringLiteral("--heartbeat");
        if ((row.extra & FewWarnings) || !row.logLine.isEmpty() || row.portsBoundMs > 0)
            castArgs << QStringLiteral("--verbose");
        std::function<bool()> castDone;
        if (row.expect == Expect::StallOutlastedAndResumed)
            castDone = [&sim] { return videoResumed(sim); };
        const CastRun run = runCast(receiver, row.castMs, bound + ExitAfterStoppedMs + 5000, row.expect != Expect::Nothing,
                                    castArgs, castDone);
        qInfo("stopped %lld ms and exited %lld ms after SIGTERM, peak memory %lld KiB", run.stoppedMs, run.exitMs,
              run.peakKiB);
        const QString context = QStringLiteral("%1; output:\n%2").arg(run.exitText, QString::fromLatin1(run.output));
        QVERIFY2(run.exitedCleanly, qPrintable(context));
        QVERIFY2(run.output.endsWith("stopped\n"), qPrintable(context));
        QVERIFY2(run.stoppedMs <= bound,
                 qPrintable(QStringLiteral("stopped %1 ms after SIGTERM, bound %2; %3")
                                .arg(run.stoppedMs)
                                .arg(bound)
                                .arg(context)));
        QVERIFY2(run.exitMs - run.stoppedMs <= ExitAfterStoppedMs,
                 qPrintable(QStringLiteral("exited %1 ms after \"stopped\", bound %2; %3")
                                .arg(run.exitMs - run.stoppedMs)
                                .arg(ExitAfterStoppedMs)
                                .arg(context)));
        QVERIFY2(run.peakKiB > 0 && run.peakKiB < PeakMemoryKiB,
                 qPrintable(QStringLiteral("peak memory %1 KiB").arg(run.peakKiB)));

        checkExtras(row, run, sim);
        if (QTest::currentTestFailed())
            return;
        if (row.expect == Expect::Nothing)
            return;
        QVERIFY2(run.output.startsWith("starting\nevent 0 -\n"), qPrintable(context));
        QVERIFY2(!run.output.contains("event 3 "), qPrintable(context));
        if (row.expect == Expect::NoReconnect)
            return;
        QVERIFY2(!sim.records(QStringLiteral("video"), QStringLiteral("stall")).isEmpty(), qPrintable(sim.output()));
        QCOMPARE(sim.records(QStringLiteral("video"), QStringLiteral("connect")).size(), 1);
        if (row.expect == Expect::StallOutlastedAndResumed)
            QVERIFY2(videoResumed(sim), qPrintable(sim.output()));
    }
};

QTEST_GUILESS_MAIN(HostileReceiversTest)
#include "tst_hostile_receivers.moc"
