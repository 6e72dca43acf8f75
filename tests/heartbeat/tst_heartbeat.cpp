/*
 * Drives the engine's heartbeat against a ReceiverSimulator and checks what the simulator recorded
 * and what the log captured. Each test starts the simulator with arguments that shape its replies,
 * starts the heartbeat through EngineCaster, waits for a count of recorded requests, and stops the
 * heartbeat before reading events, log lines or request fields. The log capture is installed once
 * for the whole case and cleared before each test, so each test counts only its own lines. The
 * field helper turns recorded requests into lists of one integer field, so sequences of
 * connections, CSeqs and statuses can be compared whole.
 */
#include "EngineCaster.h"
#include "KSWindowsSDK.h"
#include "LogCapture.h"
#include "LogRateLimit.h"
#include "MachineIdentity.h"
#include "ReceiverSimulator.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QtTest>

namespace {

// Gives one entry per record, in record order, with -1 where the field is missing or not a number,
// so a gap shows up instead of shifting the list.
QList<int> field(const QList<QJsonObject> &records, const QString &name)
{
    QList<int> out;
    for (const QJsonObject &r : records)
        out.append(r.value(name).toInt(-1));
    return out;
}

} // namespace

// The heartbeat against the simulated receiver: its commands, its silence,
// and the status it reports.
class HeartbeatTest : public QObject
{
    Q_OBJECT

    QString address;
    // Shared by every test; init clears it, so counts of matching lines cover one test only.
    QSharedPointer<LogCapture> log;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        address = testenv::uniqueLoopbackAddress();
        log = LogCapture::install();
    }

    void init() { log->clear(); }

    void receiverCommands_data()
    {
        QTest::addColumn<QStringList>("args");
        // The one event expected, -1 for none; or, with perAnswer, at most
        // one event for each answer, however many commands it carries.
        QTest::addColumn<int>("event");
        QTest::addColumn<bool>("perAnswer");
        QTest::addColumn<QString>("line");
        // A Warn line the receiver makes the reader write: bounded in rate,
        // the first with the count of what it warns about.
        QTest::addColumn<QString>("warning");
        // Builds the simulator arguments for one command value, passed as written, so "\"768\"" is
        // sent as a JSON string rather than a number; the reply delay defaults to 0.
        const auto command = [](const QString &value, const QString &replyDelay = QStringLiteral("0")) {
            return QStringList{"--heartbeat-command", value, "--heartbeat-command-after", "2", "--heartbeat-reply-delay",
                               replyDelay};
        };
        QTest::newRow("start") << command("768") << int(RECEIVER_REQUESTS_START) << false
                               << "recv start command from receiver" << QString();
        QTest::newRow("stop") << command("769") << int(RECEIVER_REQUESTS_STOP) << false
                              << "recv stop command from receiver" << QString();
        // 770 leads to the same stop event as 769, though its log line names a pause.
        QTest::newRow("pause") << command("770") << int(RECEIVER_REQUESTS_STOP) << false
                               << "recv pause command from receiver" << QString();
        QTest::newRow("start as text") << command("\"768\"") << int(RECEIVER_REQUESTS_START) << false
                                       << "recv start command from receiver" << QString();
        // An unknown command gives no event, and the empty line skips the log count.
        QTest::newRow("other") << command("771") << -1 << false << "" << QString();
        // A reply later than the wait still carries its command.
        QTest::newRow("late stop") << command("769", "1300") << int(RECEIVER_REQUESTS_STOP) << false
                                   << "recv stop command from receiver" << QString();
        // Answers of many replies whose commands flip: one event per answer.
        QTest::newRow("1000 flipping commands an answer") << QStringList{"--heartbeat-flip", "1000"} << -1 << true
                                                          << "command from receiver" << QString();
        // The event column is unused with perAnswer; the line is the common end of the start and
        // stop messages, so it matches either.
        QTest::newRow("1001 flipping commands an answer") << QStringList{"--heartbeat-flip", "1001"} << -1 << true
                                                          << "command from receiver" << QString();
        QTest::newRow("header lines without a colon")
            << command("769") + QStringList{"--heartbeat-junk-lines", "4000"} << int(RECEIVER_REQUESTS_STOP) << false
            << "recv stop command from receiver"
            << "HttpRequest: received broken HTTP header \"x\" (4000 of this reply's header lines without a colon)";
        // Past the reader's limit: the reply is refused, the lines counted.
        QTest::newRow("header lines without a colon, a flood")
            << QStringList{"--heartbeat-junk-lines", "100000"} << -1 << false << "" << "HttpRequest: received broken HTTP header \"x\" (";
    }

    void receiverCommands()
    {
        QFETCH(QStringList, args);
        QFETCH(int, event);
        QFETCH(bool, perAnswer);
        QFETCH(QString, line);
        QFETCH(QString, warning);
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start(args), qPrintable(sim.output()));
        EngineCaster cast(address);
        QElapsedTimer running;
        running.start();
        cast.engine.KSStartHeartBeat();
        // Events and log lines are read only after the heartbeat is stopped.
        QVERIFY(sim.waitForRecords(QStringLiteral("heartbeat"), QStringLiteral("request"), 4, 5000));
        cast.engine.KSStopHeartBeat();
        // The run time bounds the warning count below: DefaultPerWindow lines per started second.
        const qint64 ranMs = running.elapsed();
        const QList<int> codes = cast.events.codes();
        if (perAnswer) {
            const int answers = sim.records(QStringLiteral("heartbeat"), QStringLiteral("reply")).size();
            // Every answer may carry many commands, so only the range is fixed: at least one event
            // and no more than the replies recorded.
            QVERIFY2(!codes.isEmpty() && codes.size() <= answers,
                     qPrintable(QStringLiteral("%1 events from %2 answers").arg(codes.size()).arg(answers)));
        } else {
            QCOMPARE(codes, event < 0 ? QList<int>() : QList<int>({event}));
        }
        // Each event must have exactly one matching log line.
        if (!line.isEmpty())
            QCOMPARE(log->matching(line).size(), codes.size());
        if (!warning.isEmpty()) {
            const QStringList warnings = log->matching(warning);
            QVERIFY(!warnings.isEmpty());
            // For example, a run of 2500 ms allows three windows, so at most 3 times
            // DefaultPerWindow warnings.
            QVERIFY2(warnings.size() <= LogRateLimit::DefaultPerWindow * (1 + int(ranMs / 1000)),
                     qPrintable(QStringLiteral("%1 lines in %2 ms").arg(warnings.size()).arg(ranMs)));
        }
    }

    void requestsAndReconnectAfterSixMisses()
    {
        ReceiverSimulator sim(address);
        // The simulator answers only two heartbeats, so the client must miss six and reconnect.
        QVERIFY2(sim.start({"--heartbeat-answers", "2"}), qPrintable(sim.output()));
        EngineCaster cast(address);
        cast.engine.KSStartHeartBeat();
        // A second connection proves the reconnect; nine requests cover the whole first connection
        // plus the first beat of the next.
        QVERIFY(sim.waitForRecords(QStringLiteral("heartbeat"), QStringLiteral("connect"), 2, 15000));
        QVERIFY(sim.waitForRecords(QStringLiteral("heartbeat"), QStringLiteral("request"), 9, 5000));
        cast.engine.KSStopHeartBeat();
        // Exactly one timeout line is written for the six misses.
        QCOMPARE(log->matching(QStringLiteral("heartbeat timeout...")).size(), 1);

        const QList<QJsonObject> beats = sim.records(QStringLiteral("heartbeat"), QStringLiteral("request"));
        // Two answered and six missed on the first connection; the count goes on.
        QCOMPARE(field(beats, QStringLiteral("conn")).mid(0, 9), QList<int>({1, 1, 1, 1, 1, 1, 1, 1, 2}));
        // Only the first nine are compared, because more requests may be recorded before the stop
        // takes effect.
        QCOMPARE(field(beats, QStringLiteral("cseq")).mid(0, 9), QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8}));
        // The first request byte for byte: CSeq 0, the machine's name, status 0 with no session,
        // and an empty body.
        QCOMPARE(QString::fromLatin1(ReceiverSimulator::raw(beats.first())),
                 QStringLiteral("OPTIONS rtsp://%1 RTSP/1.0\r\nCSeq: 0\r\nName: %2\r\nStatus: 0\r\nSystem: 0\r\n"
                                "Content-Length: 0\r\n\r\n")
                     .arg(address, machineName()));
    }

    void trickledRepliesKeepTheExchangeBudgetAndStopIsPrompt()
    {
        ReceiverSimulator sim(address);
        // Each reply's first byte after 900 ms, the rest 100 ms apart: a reply
        // takes seconds, longer than the exchange may.
        QVERIFY2(sim.start({"--heartbeat-reply-delay", "900", "--heartbeat-trickle", "100"}), qPrintable(sim.output()));
        EngineCaster cast(address);
        cast.engine.KSStartHeartBeat();
        QVERIFY(sim.waitForRecords(QStringLiteral("heartbeat"), QStringLiteral("request"), 4, 8000));
        QElapsedTimer stopping;
        stopping.start();
        cast.engine.KSStopHeartBeat();
        // The stop must return within a second even while a reply is still trickling in.
        QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));

        // Answered (a byte came) within one budget of 1000 ms for the whole
        // exchange, so the next heartbeat follows about a second later.
        const QList<QJsonObject> beats = sim.records(QStringLiteral("heartbeat"), QStringLiteral("request"));
        for (int i = 1; i < beats.size(); ++i) {
            const double gap = beats[i].value(QStringLiteral("t")).toDouble() - beats[i - 1].value(QStringLiteral("t")).toDouble();
            // 1400 ms leaves slack over the one-second spacing; a beat that waited for the whole
            // trickled reply would exceed it.
            QVERIFY2(gap <= 1400, qPrintable(QStringLiteral("beat %1 after %2 ms").arg(i).arg(gap)));
        }
        // Slow replies count as answered: no timeout is logged and no second connection is made.
        QVERIFY(log->matching(QStringLiteral("heartbeat timeout...")).isEmpty());
        QVERIFY(!field(beats, QStringLiteral("conn")).contains(2));
    }

    void statusIsOneOnlyWhileASessionRuns()
    {
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start(), qPrintable(sim.output()));
        EngineCaster cast(address);
        cast.engine.KSStartHeartBeat();
        QVERIFY(sim.waitForRecords(QStringLiteral("heartbeat"), QStringLiteral("request"), 2, 5000));
        cast.engine.KSStartStreaming();
        QVERIFY(cast.events.waitFor(STREAM_CONNECTED));
        // The index of the first beat known to be sent while the session runs.
        const int during = sim.records(QStringLiteral("heartbeat"), QStringLiteral("request")).size();
        QVERIFY(sim.waitForRecords(QStringLiteral("heartbeat"), QStringLiteral("request"), during + 3, 5000));
        cast.engine.KSStopStreaming();
        const int after = sim.records(QStringLiteral("heartbeat"), QStringLiteral("request")).size();
        QVERIFY(sim.waitForRecords(QStringLiteral("heartbeat"), QStringLiteral("request"), after + 3, 5000));
        cast.engine.KSStopHeartBeat();

        const QList<int> status = field(sim.records(QStringLiteral("heartbeat"), QStringLiteral("request")),
                                        QStringLiteral("status"));
        // The first two beats come before streaming starts, so neither may report 1.
        QVERIFY(!status.mid(0, 2).contains(1));
        // The three beats from the session's start onward must all report 1.
        QVERIFY(!status.mid(during, 3).contains(0));
        // One beat may have been built just before the stop.
        QVERIFY(!status.mid(after + 1).contains(1));
        const int firstOne = status.indexOf(1);
        const int lastOne = status.lastIndexOf(1);
        // All beats reporting 1 form one unbroken run, with no 0 between the first and the last.
        QVERIFY(!status.mid(firstOne, lastOne - firstOne + 1).contains(0));
    }
};

QTEST_GUILESS_MAIN(HeartbeatTest)
#include "tst_heartbeat.moc"
