// The link monitors the application carries without starting them: the
// presence check against the simulated receiver, the delay measurement over
// ping, and the traffic marking both rely on.
#include "DeviceOnlineMonitor.h"
#include "LogCapture.h"
#include "NetworkMonitor.h"
#include "PingProbe.h"
#include "QOSControl.h"
#include "ReceiverSimulator.h"
#include "SocketPriority.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>

namespace {

// Reads the socket's IP_TOS byte; tos starts at -1 so a failed read is not mistaken for 0.
int typeOfService(int descriptor)
{
    int tos = -1;
    socklen_t size = sizeof tos;
    getsockopt(descriptor, IPPROTO_IP, IP_TOS, &tos, &size);
    return tos;
}

// Answers with the round trips it is given, one per ping, then loses them.
class ScriptedProbe : public PingProbe
{
public:
    // Each entry answers one ping in order; std::nullopt stands for a lost one.
    explicit ScriptedProbe(std::deque<std::optional<int>> answers)
        : m_answers(std::move(answers))
    {
    }
    // The queue is read under the mutex; once it is empty every call answers 7.
    std::optional<int> roundTrip(const QString &) override
    {
        QMutexLocker lock(&m_mutex);
        if (m_answers.empty())
            return 7;
        const std::optional<int> answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

private:
    QMutex m_mutex;
    std::deque<std::optional<int>> m_answers;
};

// The first argument of each captured signal, in emission order.
QList<int> codes(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &arguments : spy)
        out.append(arguments.at(0).toInt());
    return out;
}

// Counts the heartbeat messages the simulator received.
int heartbeats(const ReceiverSimulator &sim)
{
    int count = 0;
    for (const QJsonObject &m : sim.records("text", "message")) {
        if (m.value("command").toString() == QLatin1String("PinCodeHeartBeat hello"))
            ++count;
    }
    return count;
}

} // namespace

class TestLinkMonitors : public QObject
{
    Q_OBJECT

    QSharedPointer<LogCapture> log;

private slots:
    void initTestCase() { log = LogCapture::install(); }
    // Clearing before each test makes the log counts below cover only that test.
    void init() { log->clear(); }

    void markingFollowsTheFlow()
    {
        QTcpSocket socket;
        // Binding gives the socket a descriptor without connecting it.
        QVERIFY(socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
        const int descriptor = int(socket.socketDescriptor());
        const int flow = QOSControl::instance()->addSocketToFlow(&socket, QStringLiteral("127.0.0.1"), 8121);
        QVERIFY(flow > 0);
        // A flow to a literal IPv4 address marks the socket with 46 shifted into the upper six
        // bits, 184, and removing the flow sets the byte back to 0.
        QCOMPARE(typeOfService(descriptor), 46 << 2);
        QOSControl::instance()->removeSocketFromFlow(flow);
        QCOMPARE(typeOfService(descriptor), 0);
        QCOMPARE(QOSControl::instance(), QOSControl::instance());
        // A host name that is not an address literal, or a null socket, yields flow 0 and no
        // marking.
        QCOMPARE(QOSControl::instance()->addSocketToFlow(&socket, QStringLiteral("receiver.local"), 8121), 0);
        QCOMPARE(QOSControl::instance()->addSocketToFlow(nullptr, QStringLiteral("127.0.0.1"), 8121), 0);
    }

    void removingAFlowSparesTheDescriptorsNextOwner()
    {
        SocketPriority priority;
        // Closing the descriptor and opening another reuses the same number, the lowest free one;
        // the new owner sets 0x20, and removing the old flow must leave that byte alone.
        int descriptor = socket(AF_INET, SOCK_STREAM, 0);
        const int flow = priority.addSocket(descriptor, QStringLiteral("127.0.0.1"), 8121, 46);
        QVERIFY(flow > 0);
        close(descriptor);
        const int reused = socket(AF_INET, SOCK_STREAM, 0);
        QCOMPARE(reused, descriptor);
        const int tos = 0x20;
        QCOMPARE(setsockopt(reused, IPPROTO_IP, IP_TOS, &tos, sizeof tos), 0);
        priority.removeFlow(flow);
        QCOMPARE(typeOfService(reused), 0x20);
        close(reused);
    }

    void pingReports_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("delay"); // -1: no answer
        // 12.7 ms gives 12, so the fraction is cut off.
        QTest::newRow("answer") << QByteArray("PING 10.0.0.2 (10.0.0.2) 56(84) bytes of data.\n"
                                              "64 bytes from 10.0.0.2: icmp_seq=1 ttl=64 time=12.7 ms\n\n"
                                              "--- 10.0.0.2 ping statistics ---\n"
                                              "1 packets transmitted, 1 received, 0% packet loss, time 0ms\n"
                                              "rtt min/avg/max/mdev = 12.700/12.700/12.700/0.000 ms\n")
                                << 12;
        // A time below one millisecond still counts as 1, whether printed as 0.045 or as time<1ms.
        QTest::newRow("under a millisecond") << QByteArray("64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.045 ms\n")
                                             << 1;
        QTest::newRow("coarse clock") << QByteArray("Reply from 10.0.0.2: bytes=32 time<1ms TTL=64\r\n") << 1;
        // The summary's "time 0ms" is the run time, not a round trip.
        QTest::newRow("lost") << QByteArray("PING 10.0.0.9 (10.0.0.9) 56(84) bytes of data.\n\n"
                                            "--- 10.0.0.9 ping statistics ---\n"
                                            "1 packets transmitted, 0 received, 100% packet loss, time 0ms\n")
                              << -1;
        // An error line without any time= gives no round trip, shown as -1.
        QTest::newRow("unreachable") << QByteArray("From 10.0.0.1 icmp_seq=1 Destination Host Unreachable\n") << -1;
    }

    void pingReports()
    {
        QFETCH(QByteArray, output);
        QFETCH(int, delay);
        const std::optional<int> parsed = PingProbe::parseRoundTrip(output);
        QCOMPARE(parsed.value_or(-1), delay);
    }

    void realPingOfThisMachine()
    {
        PingProbe probe;
        // A real ping of the loopback address must report at least 1.
        const std::optional<int> roundTrip = probe.roundTrip(QStringLiteral("127.0.0.1"));
        QVERIFY2(roundTrip && *roundTrip >= 1, "ping of 127.0.0.1 gave no round trip");
        // A host text is never taken for one of ping's options.
        QVERIFY(!probe.roundTrip(QStringLiteral("-V")));
    }

    void delayIsTheWorseOfTwoAndALossAtOnce()
    {
        // Answers are taken in pairs and the larger is signalled: 5,9 gives 9 and 30,4 gives 30;
        // the lost ping gives 3000 on its own at once, and 2,6 then gives 6.
        NetworkMonitor monitor(std::make_unique<ScriptedProbe>(
            std::deque<std::optional<int>>{5, 9, 30, 4, std::nullopt, 2, 6}));
        QSignalSpy delays(&monitor, &NetworkMonitor::EventNetworkDelay);
        monitor.setTarget(QStringLiteral("receiver"));
        monitor.start();
        // The first delay must come within 4 s and be 9 alone.
        QVERIFY(delays.wait(4000));
        QCOMPARE(codes(delays), QList<int>{9});
        QTRY_COMPARE_WITH_TIMEOUT(codes(delays), (QList<int>{9, 30, 3000, 6}), 8000);
        monitor.stop();
        // Stop must log the monitor's exit line exactly once.
        QCOMPARE(log->matching(QStringLiteral("NetworkMonitor..............exit")).size(), 1);
    }

    // Without setTarget no ping may run; any ping would get 7 from the empty script, yet the spy
    // must stay empty.
    void noTargetNoPing()
    {
        auto probe = std::make_unique<ScriptedProbe>(std::deque<std::optional<int>>{});
        NetworkMonitor monitor(std::move(probe));
        QSignalSpy delays(&monitor, &NetworkMonitor::EventNetworkDelay);
        monitor.start();
        QTest::qWait(2500);
        monitor.stop();
        QCOMPARE(delays.size(), 0);
    }

    void answeringReceiverStaysOnline()
    {
        ReceiverSimulator sim;
        QVERIFY2(sim.start(), qPrintable(sim.output()));
        // The monitor reports 405 once, and after 25 answered heartbeats and stop no other code
        // has come.
        DeviceOnlineMonitor monitor(sim.bindAddress());
        QSignalSpy status(&monitor, &DeviceOnlineMonitor::status);
        monitor.start();
        QTRY_COMPARE(codes(status), QList<int>{405});
        QVERIFY(sim.waitForRecords("text", "reply", 25, 10000));
        monitor.stop();
        QCOMPARE(codes(status), QList<int>{405});
        const QList<QJsonObject> sent = sim.records("text", "message");
        // The heartbeat goes out as "PinCodeHeartBeat hello" followed by two CR LF pairs.
        QCOMPARE(ReceiverSimulator::raw(sent.first()), QByteArray("PinCodeHeartBeat hello\r\n\r\n"));
        QCOMPARE(log->matching(QStringLiteral("DeviceOnlineMonitor exit...")).size(), 1);
    }

    void silentReceiverIsOfflineAfterTwentyOneSilences()
    {
        ReceiverSimulator sim;
        // The simulator answers three heartbeats and then stays silent; the monitor sends 21 more
        // before reporting 404, 24 in all, and logs its time-out once.
        QVERIFY2(sim.start({"--pin-heartbeat", "silent-after:3"}), qPrintable(sim.output()));
        DeviceOnlineMonitor monitor(sim.bindAddress());
        QSignalSpy status(&monitor, &DeviceOnlineMonitor::status);
        monitor.start();
        QTRY_COMPARE_WITH_TIMEOUT(codes(status), (QList<int>{405, 404}), 15000);
        QCOMPARE(heartbeats(sim), 3 + 21);
        QCOMPARE(log->matching(QStringLiteral("Device online heartbeat timeout,begin exit....")).size(), 1);
        monitor.stop();
    }

    void receiverClosingIsOffline()
    {
        auto sim = std::make_unique<ReceiverSimulator>();
        QVERIFY2(sim->start(), qPrintable(sim->output()));
        DeviceOnlineMonitor monitor(sim->bindAddress());
        QSignalSpy status(&monitor, &DeviceOnlineMonitor::status);
        monitor.start();
        QVERIFY(sim->waitForRecords("text", "reply", 2, 5000));
        // Destroying the simulator closes the connection, which must lead to 404 within 5 s.
        sim.reset();
        QTRY_COMPARE_WITH_TIMEOUT(codes(status), (QList<int>{405, 404}), 5000);
        monitor.stop();
    }

    void stopEndsCheckingWithoutOffline()
    {
        ReceiverSimulator sim;
        // With a receiver that never answers, stopping after three heartbeats must end checking
        // without a 404, even 100 ms later.
        QVERIFY2(sim.start({"--pin-heartbeat", "silent"}), qPrintable(sim.output()));
        DeviceOnlineMonitor monitor(sim.bindAddress());
        QSignalSpy status(&monitor, &DeviceOnlineMonitor::status);
        monitor.start();
        QTRY_COMPARE(codes(status), QList<int>{405});
        QVERIFY(sim.waitForRecords("text", "message", 3, 5000));
        monitor.stop();
        QTest::qWait(100);
        QCOMPARE(codes(status), QList<int>{405});
    }

    void receiverOffFailsToConnect()
    {
        // Nothing listens on this address: the connection is refused.
        DeviceOnlineMonitor monitor(testenv::uniqueLoopbackAddress());
        // A refused connection reports 402 alone, stop adds nothing, and the failure is logged
        // once with its port.
        QSignalSpy status(&monitor, &DeviceOnlineMonitor::status);
        monitor.start();
        QTRY_COMPARE(codes(status), QList<int>{402});
        monitor.stop();
        QCOMPARE(codes(status), QList<int>{402});
        QCOMPARE(log->matching(QStringLiteral(" 8121 faild")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLinkMonitors)
#include "tst_linkmonitors.moc"
