#include "EngineCaster.h"
#include "KSWindowsSDK.h"
#include "LogCapture.h"
#include "ReceiverSimulator.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

#include <sys/resource.h>

namespace {

// A stop's bound.
constexpr int StopBoundMs = 1000 * testenv::TimeFactor;

// One engine object on a record aimed at the simulator.

QList<QString> headerNames(const QJsonObject &request)
{
    QList<QString> names;
    for (const auto &h : ReceiverSimulator::headers(request))
        names.append(h.first);
    return names;
}

QString header(const QJsonObject &request, const QString &name)
{
    for (const auto &h : ReceiverSimulator::headers(request)) {
        if (h.first == name)
            return h.second;
    }
    return QString();
}

QJsonObject stream0(const QJsonObject &request)
{
    return request.value(QStringLiteral("body")).toObject().value(QStringLiteral("streams")).toArray().at(0).toObject();
}

// Every row's receiver is answered within about ten seconds; its Warn lines,
// a few per kind and second, stay well below this.
constexpr int MaxWarnLinesPerRow = 40;

// The most memory this process has held at once, in MiB.
long peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

QList<int> cseqs(const QList<QJsonObject> &requests)
{
    QList<int> out;
    for (const QJsonObject &r : requests)
        out.append(r.value(QStringLiteral("cseq")).toInt());
    return out;
}

} // namespace

class SessionTest : public QObject
{
    Q_OBJECT

    QString address;
    QSharedPointer<LogCapture> log;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        address = testenv::uniqueLoopbackAddress();
        log = LogCapture::install();
    }

    void init()
    {
        setAspectRatio(0);
        log->clear();
    }

    void sessionRequestsAreExactAndStopTearsDown()
    {
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start(), qPrintable(sim.output()));
        EngineCaster cast(address);
        cast.engine.KSStartStreaming();
        QVERIFY(cast.events.waitFor(STREAM_CONNECTED));
        QVERIFY(cast.engine.KSGetStreamingStatus());
        QVERIFY(sim.waitForRequests(QStringLiteral("OPTIONS"), 3, 6000));
        cast.engine.KSSetAspectRatioMode(ASPECT_FULL_SCREEN);
        QVERIFY(sim.waitForRequests(QStringLiteral("SET_PARAMETER"), 1, 4000));
        QVERIFY(sim.waitForRequests(QStringLiteral("OPTIONS"), 4, 4000));
        cast.engine.KSStopStreaming();
        QVERIFY(!cast.engine.KSGetStreamingStatus());
        QVERIFY(sim.waitForRequests(QStringLiteral("TEARDOWN"), 1, 3000));
        QCOMPARE(cast.events.codes(), QList<int>({STREAM_CONNECTED, STREAM_STOPPED}));

        const QList<QJsonObject> all = sim.requests();
        QVERIFY(all.size() >= 8);
        const QJsonObject machine = all[0];
        const QJsonObject audio = all[1];
        QCOMPARE(machine.value(QStringLiteral("method")).toString(), QStringLiteral("SETUP"));
        QCOMPARE(headerNames(machine), QList<QString>({"CSeq", "User-Agent", "AspectRatio", "Content-Length"}));
        QCOMPARE(header(machine, QStringLiteral("CSeq")), QStringLiteral("0"));
        QCOMPARE(header(machine, QStringLiteral("AspectRatio")), QStringLiteral("0"));
        QCOMPARE(machine.value(QStringLiteral("uri")).toString(), QStringLiteral("rtsp://") + address);
        const QJsonObject info = stream0(machine);
        QCOMPARE(info.value(QStringLiteral("type")).toInt(), 110);
        QCOMPARE(info.value(QStringLiteral("windowStream")).toBool(), true);
        QCOMPARE(info.value(QStringLiteral("window8upVersion")).toBool(), true);
        QVERIFY(!info.value(QStringLiteral("machine_name")).toString().isEmpty());
        QCOMPARE(info.value(QStringLiteral("machine_version")).toString(), QStringLiteral("1.0.0.0"));
        QVERIFY(info.contains(QStringLiteral("machine_ip")));
        QVERIFY(info.contains(QStringLiteral("machine_mac_address")));

        QCOMPARE(header(audio, QStringLiteral("CSeq")), QStringLiteral("1"));
        QCOMPARE(headerNames(audio), QList<QString>({"CSeq", "User-Agent", "Content-Length"}));
        QCOMPARE(stream0(audio).value(QStringLiteral("type")).toInt(), 96);
        QCOMPARE(stream0(audio).value(QStringLiteral("audioFormat")).toInt(), 16777216);

        // The counter restarts at 0 after the set-up; every later request
        // takes the next number.
        QList<int> after;
        for (int i = 2; i < all.size(); ++i)
            after.append(all[i].value(QStringLiteral("cseq")).toInt());
        for (int i = 0; i < after.size(); ++i)
            QCOMPARE(after[i], i);

        const QJsonObject options = sim.requests(QStringLiteral("OPTIONS")).first();
        QCOMPARE(ReceiverSimulator::raw(options),
                 QByteArray("OPTIONS rtsp://") + address.toLatin1()
                     + " RTSP/1.0\r\nCSeq: 0\r\nUser-Agent: Kestro (Kestro 1.0)\r\nContent-Length: 0\r\n\r\n");

        const QList<QJsonObject> setParameter = sim.requests(QStringLiteral("SET_PARAMETER"));
        QCOMPARE(setParameter.size(), 1);
        QCOMPARE(headerNames(setParameter[0]), QList<QString>({"CSeq", "User-Agent", "Content-Length", "AspectRatio"}));
        QCOMPARE(header(setParameter[0], QStringLiteral("AspectRatio")), QStringLiteral("1"));
        QCOMPARE(header(setParameter[0], QStringLiteral("Content-Length")), QStringLiteral("0"));

        const QJsonObject teardown = sim.requests(QStringLiteral("TEARDOWN")).first();
        QCOMPARE(teardown, all.last());
        QCOMPARE(stream0(teardown).value(QStringLiteral("type")).toInt(), 110);

        // Keep-alives once a second.
        const QList<QJsonObject> keepAlives = sim.requests(QStringLiteral("OPTIONS"));
        for (int i = 1; i < keepAlives.size(); ++i) {
            const double gap = keepAlives[i].value(QStringLiteral("t")).toDouble()
                - keepAlives[i - 1].value(QStringLiteral("t")).toDouble();
            QVERIFY2(gap >= 900 && gap <= 1600, qPrintable(QString::number(gap)));
        }
    }

    void reconnectsAfterALostSessionContinuingTheSequence()
    {
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start({QStringLiteral("--fault"), QStringLiteral("close-session=2"),
                            QStringLiteral("--fault-connections"), QStringLiteral("1")}),
                 qPrintable(sim.output()));
        EngineCaster cast(address);
        cast.engine.KSStartStreaming();
        QVERIFY(cast.events.waitFor(STREAM_RECONNECTING));
        QVERIFY(sim.waitForRequests(QStringLiteral("OPTIONS"), 4, 8000));
        cast.engine.KSStopStreaming();

        // The second connection's set-up continues the first one's numbers
        // (which had restarted at 0 for the keep-alives); its keep-alives
        // restart at 0 again.
        const QList<int> setups = cseqs(sim.requests(QStringLiteral("SETUP")));
        QCOMPARE(setups.size(), 4);
        QCOMPARE(setups.mid(0, 2), QList<int>({0, 1}));
        QVERIFY(setups[2] >= 2);
        QCOMPARE(setups[3], setups[2] + 1);
        const QList<int> keepAlives = cseqs(sim.requests(QStringLiteral("OPTIONS")));
        QCOMPARE(keepAlives.mid(0, 2), QList<int>({0, 1}));
        QCOMPARE(keepAlives.last() < setups[2], true);
        QCOMPARE(cast.events.codes(), QList<int>({STREAM_CONNECTED, STREAM_RECONNECTING, STREAM_STOPPED}));
        QCOMPARE(cast.events.events().at(1).data, 0);
        QVERIFY(!log->matching(QStringLiteral("Rtsp socket exit with socket state:  QAbstractSocket::")).isEmpty());
    }

    void retriesAreSpacedAndCountedUpToTheLimit()
    {
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start({QStringLiteral("--fault"), QStringLiteral("refuse")}), qPrintable(sim.output()));
        EngineCaster cast(address, 4);
        cast.engine.KSStartStreaming();
        QVERIFY(cast.events.waitFor(STREAM_RECONNECT_EXHAUSTED, 2, 30000));
        cast.engine.KSStopStreaming();

        const QList<EventRecorder::Event> events = cast.events.events();
        QVERIFY(events.size() >= 6);
        const QList<int> expectedData = {0, 1, 2, 3, 4, 4};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(events[i].code, i < 4 ? int(STREAM_RECONNECTING) : int(STREAM_RECONNECT_EXHAUSTED));
            QCOMPARE(events[i].data, expectedData[i]);
        }
        QVERIFY(events[0].atMs < 1500);
        // Retries 4 s apart, each timed from the one before: an event that is
        // late (the session thread waits for a core on a loaded machine)
        // shortens the gap after it by as much, so the bound leaves 200 ms;
        // retries that are not spaced come within a second.
        for (int i = 1; i < 6; ++i)
            QVERIFY2(events[i].atMs - events[i - 1].atMs >= 3800,
                     qPrintable(QStringLiteral("retry %1 after %2 ms").arg(i).arg(events[i].atMs - events[i - 1].atMs)));
        QVERIFY(!cast.events.codes().contains(STREAM_CONNECTED));
    }

    void audioSetupReplyVariants_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("mousePortRead");
        // A Warn line the engine must write for a reply it skips or refuses.
        QTest::addColumn<QString>("warning");
        QTest::newRow("normal") << QStringList() << true << QString();
        QTest::newRow("split") << QStringList{"--fault", "split"} << true << QString();
        QTest::newRow("two-word reason") << QStringList{"--fault", "two-word-reason"} << false
                                         << "invalid first line";
        QTest::newRow("body over 4096") << QStringList{"--fault", "big-body"} << false
                                        << "Audio setup reply body of";
        QTest::newRow("no mousePort") << QStringList{"--fault", "no-mouse-port"} << false << QString();
        QTest::newRow("late") << QStringList{"--fault", "late"} << false << "not complete within";
        // Replies that name a later CSeq are still the replies to our requests.
        QTest::newRow("CSeq ahead") << QStringList{"--fault", "cseq-ahead"} << true << "taken for SETUP CSeq 1";
        // 216 bytes that libplist would expand into 2^41 nodes.
        QTest::newRow("plist bomb") << QStringList{"--fault", "plist-bomb"} << false
                                    << "Audio setup reply refused:";
        QTest::newRow("trickled past the wait") << QStringList{"--fault", "trickle"} << false
                                                << "not complete within";
        // A receiver that numbers every reply 0: request 0 has its reply, so
        // the audio reply is taken as it comes, not when the wait runs out.
        QTest::newRow("CSeq 0 on every reply") << QStringList{"--fault", "cseq-zero"} << true
                                               << "Session reply with CSeq 0 taken for SETUP CSeq 1";
        QTest::newRow("stream of extra CSeq 0 replies") << QStringList{"--fault", "cseq-zero-stream"} << true
                                                        << QString();
        // Thousands of them while the real replies are late: one line, with
        // the count, and reading stops at the budget.
        QTest::newRow("extra CSeq 0 replies, real ones late")
            << QStringList{"--fault", "cseq-zero-stream", "--fault", "late"} << false
            << "replies with a lower CSeq taken, the first with CSeq \"0\"";
        // The machine SETUP reply's rest comes after its wait: it is dropped,
        // not read as the start of the audio reply.
        QTest::newRow("rest of a reply after its wait") << QStringList{"--fault", "late-remainder"} << true
                                                        << "Session reply remainder dropped";
        // The second connection is whole.
        QTest::newRow("closed in the audio reply")
            << QStringList{"--fault", "close-mid-reply", "--fault-connections", "1"} << true
            << "SETUP CSeq 1 cut off: the receiver closed the connection";
    }
    void audioSetupReplyVariants()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, mousePortRead);
        QFETCH(QString, warning);
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start(args), qPrintable(sim.output()));
        EngineCaster cast(address);
        cast.engine.KSStartStreaming();
        QVERIFY(sim.waitForRequests(QStringLiteral("OPTIONS"), 1, 10000));
        cast.engine.KSStopStreaming();
        QCOMPARE(!log->matching(QStringLiteral("Mouse port:  51050 ")).isEmpty(), mousePortRead);
        if (!warning.isEmpty())
            QVERIFY2(!log->matching(warning).isEmpty(), qPrintable(warning));
        // Whatever the replies, a few lines of each kind a second at most.
        const QStringList warnings = log->matching(QStringLiteral("WARN "));
        QVERIFY2(warnings.size() <= MaxWarnLinesPerRow,
                 qPrintable(QStringLiteral("%1 lines, from:\n%2").arg(warnings.size()).arg(warnings.mid(0, 10).join('\n'))));
        QVERIFY2(peakMemoryMb() < 1024, qPrintable(QString::number(peakMemoryMb())));
    }

    void stopDuringATrickledSetupReturnsPromptly_data()
    {
        QTest::addColumn<int>("setupsSeen");
        QTest::newRow("machine SETUP") << 1;
        QTest::newRow("audio SETUP") << 2;
    }
    void stopDuringATrickledSetupReturnsPromptly()
    {
        QFETCH(int, setupsSeen);
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start({"--fault", "trickle"}), qPrintable(sim.output()));
        EngineCaster cast(address);
        cast.engine.KSStartStreaming();
        QVERIFY(sim.waitForRequests(QStringLiteral("SETUP"), setupsSeen, 5000));
        QElapsedTimer stopping;
        stopping.start();
        cast.engine.KSStopStreaming();
        // The reply would take seconds to arrive; the wait must see the stop.
        QVERIFY2(stopping.elapsed() < StopBoundMs, qPrintable(QString::number(stopping.elapsed())));
        QVERIFY(!cast.engine.KSGetStreamingStatus());
        QVERIFY(sim.waitForRequests(QStringLiteral("TEARDOWN"), 1, 3000));
        QCOMPARE(cast.events.codes(), QList<int>({STREAM_STOPPED}));
        QVERIFY(log->matching(QStringLiteral("not complete within")).isEmpty());
    }

    void startTwiceAndParamChecks()
    {
        KSWindowParam empty;
        KSWindowsSDK noAddress(&empty);
        noAddress.KSStartStreaming();
        noAddress.KSStopHeartBeat();
        QCOMPARE(log->matching(QStringLiteral("KSWindowsSDK::KSStartStreaming  param error.")).size(), 1);
        QCOMPARE(log->matching(QStringLiteral("KSWindowsSDK::KSStopHeartBeat  param error.")).size(), 1);
        QVERIFY(!noAddress.KSGetStreamingStatus());

        ReceiverSimulator sim(address);
        QVERIFY2(sim.start(), qPrintable(sim.output()));
        EngineCaster cast(address);
        cast.engine.KSStartStreaming();
        cast.engine.KSStartStreaming();
        QCOMPARE(log->matching(QStringLiteral("Streaming is already running!")).size(), 1);
        cast.engine.KSStopStreaming();
        cast.engine.KSStopStreaming();
        // One session, stopped once: one TEARDOWN, and no second one from the
        // start or stop that had nothing to do.
        QVERIFY(sim.waitForRequests(QStringLiteral("TEARDOWN"), 1, 3000));
        QCOMPARE(sim.requests(QStringLiteral("SETUP")).size(), 2);
        QCOMPARE(sim.requests(QStringLiteral("TEARDOWN")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
