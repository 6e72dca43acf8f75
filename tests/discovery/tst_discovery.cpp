// Probe format, reply parsing and the discovery loop on loopback, with the
// port, the probe destinations and the clock replaced.
#include "CommandPacket.h"
#include "DeviceInfo.h"
#include "TestEnvironment.h"
#include "desktop_mdns.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

QByteArray expectedProbe()
{
    QByteArray p(50, '\0');
    p[15] = 0x0D;
    p.replace(20, 13, "Brivano318Lux");
    return p;
}

// The receiver's side: receives the probes on the test's own loopback
// address and sends replies from there to the discovery socket.
class FakeReceiver
{
public:
    explicit FakeReceiver(quint16 port)
        : m_port(port)
        , m_address(testenv::uniqueLoopbackAddress())
    {
        m_probes.bind(m_address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
        m_replies.bind(m_address, 0);
    }

    QHostAddress address() const { return m_address; }

    // Probes that arrived within timeoutMs (at least one unless it ran out).
    // After a probe it waits a little more, so that the loop has read the
    // clock for the probe's time before the test moves the clock on.
    int waitForProbes(int timeoutMs)
    {
        int count = 0;
        QElapsedTimer t;
        t.start();
        while (count == 0 && t.elapsed() < timeoutMs) {
            m_probes.waitForReadyRead(20);
            while (m_probes.hasPendingDatagrams()) {
                m_lastProbe = m_probes.receiveDatagram().data();
                ++count;
            }
        }
        if (count > 0)
            QTest::qWait(200);
        return count;
    }
    QByteArray lastProbe() const { return m_lastProbe; }

    void reply(const QByteArray &text)
    {
        m_replies.writeDatagram(text, QHostAddress::LocalHost, m_port);
    }

private:
    quint16 m_port;
    QHostAddress m_address;
    QUdpSocket m_probes;
    QUdpSocket m_replies;
    QByteArray m_lastProbe;
};

quint16 testPort()
{
    return quint16(20000 + QCoreApplication::applicationPid() % 20000);
}

// Collects the batches, taking over each one as the signal's receiver must.
class BatchCollector : public QObject
{
public:
    explicit BatchCollector(desktop_mdns &mdns)
    {
        connect(&mdns, &desktop_mdns::notifyResults, this, [this, &mdns](void *batch) {
            std::unique_ptr<QList<DeviceInfo>> owned(mdns.takeBatch(batch));
            batches.append(*owned);
        });
    }
    int records() const
    {
        int n = 0;
        for (const QList<DeviceInfo> &b : batches)
            n += b.size();
        return n;
    }
    QList<QList<DeviceInfo>> batches;
};

} // namespace

class TestDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void commandPackets();
    void replyParsing_data();
    void replyParsing();
    void nameCut_data();
    void nameCut();
    void namesReadAsTheyAreShown_data();
    void namesReadAsTheyAreShown();
    void probeTiming();
    void pauseHoldsProbesAndBatches();
    void floodIsBounded();
    void largeRepliesAreRead();
    void batchesNotTakenAreBoundedAndFreed();

private:
    void startLoop(desktop_mdns &mdns, FakeReceiver &receiver);
    std::atomic<quint32> m_now{1000};
};

void TestDiscovery::commandPackets()
{
    QCOMPARE(CommandPacket::discoveryProbe().bytes(), expectedProbe());

    QByteArray request(50, '\0');
    request[3] = 0x1A;
    request[15] = 0x0C;
    request.replace(20, 12, "getScreenCap");
    QCOMPARE(CommandPacket::screenCaptureRequest().bytes(), request);
}

void TestDiscovery::replyParsing_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<uint>("bits");

    const QString v4 = QStringLiteral("192.168.1.20");
    QTest::newRow("six fields") << QByteArray("a:Living Room TV:c:d:e:f=240") << v4 << true << "Living Room TV" << v4
                                << "240" << 0x240u;
    QTest::newRow("five fields") << QByteArray("a:TV:c:d:f=40") << v4 << false << "" << "" << "" << 0u;
    QTest::newRow("seven fields") << QByteArray("a:TV:c:d:e:f=40:g") << v4 << true << "TV" << v4 << "40" << 0x40u;
    QTest::newRow("second equals") << QByteArray("a:TV:c:d:e:f=4=5") << v4 << true << "TV" << v4 << "4" << 4u;
    QTest::newRow("no equals") << QByteArray("a:TV:c:d:e:f") << v4 << true << "TV" << v4 << "" << 0u;
    QTest::newRow("not hex") << QByteArray("a:TV:c:d:e:f=zz") << v4 << true << "TV" << v4 << "zz" << 0u;
    QTest::newRow("empty name") << QByteArray("a::c:d:e:f=40") << v4 << true << "" << v4 << "40" << 0x40u;
    QTest::newRow("utf-8 name") << QByteArray("a:Salle \xc3\xa0 manger:c:d:e:f=0") << v4 << true
                                << QString::fromUtf8("Salle \xc3\xa0 manger") << v4 << "0" << 0u;
    QTest::newRow("after nul ignored") << QByteArray("a:TV:c:d:e:f=40\0:x:y", 21) << v4 << true << "TV" << v4 << "40"
                                       << 0x40u;
    QTest::newRow("own probe") << expectedProbe() << v4 << false << "" << "" << "" << 0u;
    QTest::newRow("mapped sender") << QByteArray("a:TV:c:d:e:f=40") << "::ffff:192.168.1.20" << true << "TV" << v4
                                   << "40" << 0x40u;
    QTest::newRow("ipv6 sender") << QByteArray("a:TV:c:d:e:f=40") << "fe80::1" << false << "" << "" << "" << 0u;
}

void TestDiscovery::replyParsing()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, sender);
    QFETCH(bool, valid);

    const std::optional<DeviceInfo> info = DeviceInfo::fromDiscoveryReply(payload, QHostAddress(sender));
    QCOMPARE(info.has_value(), valid);
    if (!valid)
        return;
    QTEST(info->name, "name");
    QTEST(info->ip, "ip");
    QTEST(info->flags, "flags");
    QTEST(uint(info->flagBits()), "bits");
    QCOMPARE(info->havePassword(), (info->flagBits() & 0x40) != 0);
    QCOMPARE(info->isWindow(), (info->flagBits() & 0x200) != 0);
}

void TestDiscovery::nameCut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    const QString a127(127, QLatin1Char('a'));
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80"); // one code point, a surrogate pair
    const QString accented = QStringLiteral("e") + QChar(0x0301); // e and a combining accent
    QTest::newRow("128 stays") << QString(128, QLatin1Char('a')) << QString(128, QLatin1Char('a'));
    QTest::newRow("129 cut") << QString(129, QLatin1Char('a')) << QString(128, QLatin1Char('a'));
    QTest::newRow("60000 cut") << QString(60000, QLatin1Char('n')) << QString(128, QLatin1Char('n'));
    QTest::newRow("wide characters") << QString(200, QChar(0x4F1A)) << QString(128, QChar(0x4F1A));
    QTest::newRow("pair across the cut") << a127 + emoji + "tail" << a127;
    QTest::newRow("pair before the cut") << QString(126, QLatin1Char('a')) + emoji + "tail"
                                         << QString(126, QLatin1Char('a')) + emoji;
    QTest::newRow("accent across the cut") << a127 + accented + "tail" << a127;
    QTest::newRow("emoji sequence across the cut")
        << QString(122, QLatin1Char('a')) + emoji + QChar(0x200D) + emoji + QChar(0x200D) + emoji + "tail"
        << QString(122, QLatin1Char('a'));
    // One character longer than the cut is cut between code points.
    QTest::newRow("one long character") << QStringLiteral("e") + QString(200, QChar(0x0301))
                                        << QStringLiteral("e") + QString(127, QChar(0x0301));
    QTest::newRow("long pair chain") << QString(100, QLatin1Char(' ')).replace(QLatin1Char(' '), emoji)
                                     << QString(64, QLatin1Char(' ')).replace(QLatin1Char(' '), emoji);
}

void TestDiscovery::nameCut()
{
    QFETCH(QString, name);
    QTEST(DeviceInfo::cutName(name), "expected");
    // Cut when the reply is read, whatever its size.
    const QByteArray reply = "a:" + name.toUtf8() + ":c:d:e:f=40";
    const std::optional<DeviceInfo> info = DeviceInfo::fromDiscoveryReply(reply, QHostAddress("192.168.1.20"));
    QVERIFY(info);
    QTEST(info->name, "expected");
    QCOMPARE(info->flags, QStringLiteral("40"));
}

void TestDiscovery::namesReadAsTheyAreShown_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    const QString ip = QStringLiteral("192.168.1.20");
    const QString allControls = QString::fromUtf8("\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069\u200E\u200F\u061C");
    // The override turns "gnp.exe" round: read as text it says "exe.png".
    QTest::newRow("right-to-left override") << QString::fromUtf8("TV\u202Egnp.exe\u202C Lounge")
                                            << QStringLiteral("TVgnp.exe Lounge") << QStringLiteral("TVgnp.exe Lounge");
    QTest::newRow("every direction control") << "a" + allControls + "b" << "ab" << "ab";
    QTest::newRow("direction controls alone") << allControls << "" << ip;
    QTest::newRow("empty") << "" << "" << ip;
    QTest::newRow("blanks") << QString::fromUtf8("  \u3000\u00A0") << QString::fromUtf8("  \u3000\u00A0") << ip;
    const QString zeroWidth = QString::fromUtf8("\u200B\u200C\u200D\u2060\uFEFF\u00AD");
    QTest::newRow("zero-width characters") << zeroWidth << zeroWidth << ip;
    QTest::newRow("marks with no letter") << QString::fromUtf8("\u0301\u20DD") << QString::fromUtf8("\u0301\u20DD")
                                          << ip;
    QTest::newRow("hangul filler") << QString::fromUtf8("\u3164\u3164") << QString::fromUtf8("\u3164\u3164") << ip;
    QTest::newRow("controls and fillers around an isolate")
        << QString::fromUtf8("\u2067\u200B \u2069") << QString::fromUtf8("\u200B ") << ip;
    // Letters that run right to left by themselves are a name like any other.
    QTest::newRow("arabic name") << QString::fromUtf8("\u062A\u0644\u0641\u0627\u0632")
                                 << QString::fromUtf8("\u062A\u0644\u0641\u0627\u0632")
                                 << QString::fromUtf8("\u062A\u0644\u0641\u0627\u0632");
    const QString emojiSequence = QString::fromUtf8("\xf0\x9f\x91\xa9\u200D\xf0\x9f\x92\xbb");
    QTest::newRow("joiner inside an emoji") << emojiSequence << emojiSequence << emojiSequence;
    QTest::newRow("one letter among format characters") << QString::fromUtf8("\u200Bx\u200B")
                                                         << QString::fromUtf8("\u200Bx\u200B")
                                                         << QString::fromUtf8("\u200Bx\u200B");
    // Controls go before the cut, so they cannot push the name out of it.
    QTest::newRow("controls ahead of a long name") << QString(300, QChar(0x202E)) + QString(200, QLatin1Char('n'))
                                                   << QString(128, QLatin1Char('n')) << QString(128, QLatin1Char('n'));
}

void TestDiscovery::namesReadAsTheyAreShown()
{
    QFETCH(QString, sent);
    const QByteArray reply = "a:" + sent.toUtf8() + ":c:d:e:f=40";
    const std::optional<DeviceInfo> info = DeviceInfo::fromDiscoveryReply(reply, QHostAddress("192.168.1.20"));
    QVERIFY(info);
    QTEST(info->name, "name");
    QTEST(info->shownName(), "shown");
}

void TestDiscovery::startLoop(desktop_mdns &mdns, FakeReceiver &receiver)
{
    mdns.setPort(testPort());
    const QHostAddress target = receiver.address();
    mdns.setTargets([target] { return QList<QHostAddress>{target}; });
    mdns.setClock([this] { return m_now.load(); });
    mdns.startDiscovery();
}

void TestDiscovery::probeTiming()
{
    FakeReceiver receiver(testPort());
    desktop_mdns mdns;
    // A counter that reads below the interval must not hold the first probe
    // back; later ones wait for more than 4000 ms, also across a wrap.
    m_now = 1000;
    startLoop(mdns, receiver);
    QCOMPARE(receiver.waitForProbes(3000), 1);
    QCOMPARE(receiver.lastProbe(), expectedProbe());

    m_now = 5000;
    QCOMPARE(receiver.waitForProbes(400), 0);
    m_now = 5001;
    QCOMPARE(receiver.waitForProbes(3000), 1);

    m_now = 0xFFFFFFF0u;
    QCOMPARE(receiver.waitForProbes(3000), 1);
    m_now = 4000u - 0x10u;
    QCOMPARE(receiver.waitForProbes(400), 0);
    m_now = 4001u - 0x10u;
    QCOMPARE(receiver.waitForProbes(3000), 1);
}

void TestDiscovery::pauseHoldsProbesAndBatches()
{
    FakeReceiver receiver(testPort());
    desktop_mdns mdns;
    BatchCollector collector(mdns);
    m_now = 1000;
    startLoop(mdns, receiver);
    QCOMPARE(receiver.waitForProbes(3000), 1);

    mdns.setPaused(true);
    QTest::qWait(200);
    m_now = 10000;
    receiver.reply("a:Kitchen:c:d:e:f=40");
    receiver.reply("a:Kitchen:c:d:e:f=40");
    QCOMPARE(receiver.waitForProbes(400), 0);
    QTest::qWait(100);
    QVERIFY(collector.batches.isEmpty());

    mdns.setPaused(false);
    QCOMPARE(receiver.waitForProbes(3000), 1);
    QTRY_COMPARE(collector.batches.size(), 1);
    const QList<DeviceInfo> batch = collector.batches.first();
    QCOMPARE(batch.size(), 2);
    QCOMPARE(batch.at(0), batch.at(1));
    QCOMPARE(batch.at(0).name, QStringLiteral("Kitchen"));
    QCOMPARE(batch.at(0).ip, receiver.address().toString());

    mdns.stopDiscovery();
    QVERIFY(mdns.isFinished());
}

void TestDiscovery::floodIsBounded()
{
    FakeReceiver receiver(testPort());
    desktop_mdns mdns;
    BatchCollector collector(mdns);
    m_now = 1000;
    startLoop(mdns, receiver);
    QCOMPARE(receiver.waitForProbes(3000), 1);

    mdns.setPaused(true);
    QTest::qWait(200);
    const int flood = 3 * desktop_mdns::MaxDatagramsPerPass;
    for (int i = 0; i < flood; ++i)
        receiver.reply("a:Flood " + QByteArray::number(i) + ":c:d:e:f=0");
    receiver.reply("a:Last:c:d:e:f=0");
    mdns.setPaused(false);

    QTRY_VERIFY(collector.records() > desktop_mdns::MaxDatagramsPerPass);
    QTRY_VERIFY_WITH_TIMEOUT(!collector.batches.isEmpty() && collector.batches.last().last().name == "Last", 5000);
    for (const QList<DeviceInfo> &b : qAsConst(collector.batches))
        QVERIFY(b.size() <= desktop_mdns::MaxDatagramsPerPass);
}

void TestDiscovery::largeRepliesAreRead()
{
    FakeReceiver receiver(testPort());
    desktop_mdns mdns;
    BatchCollector collector(mdns);
    m_now = 1000;
    startLoop(mdns, receiver);
    QCOMPARE(receiver.waitForProbes(3000), 1);

    // Fields after the flags are not read, however long; the largest is
    // close to what one IPv4 datagram can carry.
    const QList<int> sizes{2049, 9000, 65000};
    for (int size : sizes) {
        QByteArray reply = "a:Size " + QByteArray::number(size) + ":c:d:e:f=40:";
        reply.append(QByteArray(size - reply.size(), 'x'));
        receiver.reply(reply);
    }
    QTRY_COMPARE(collector.records(), sizes.size());
    QStringList names;
    for (const QList<DeviceInfo> &b : qAsConst(collector.batches))
        for (const DeviceInfo &info : b)
            names.append(info.name);
    QCOMPARE(names, (QStringList{"Size 2049", "Size 9000", "Size 65000"}));

    // A name as long as the datagram allows arrives cut.
    receiver.reply("a:" + QByteArray(65000, 'n') + ":c:d:e:f=40");
    QTRY_COMPARE(collector.records(), sizes.size() + 1);
    QCOMPARE(collector.batches.last().last().name, QString(DeviceInfo::MaxNameLength, QLatin1Char('n')));
}

// A GUI thread that takes no batch (held up, or gone at exit): the batches on
// their way stay bounded, and destroying the discovery frees them (the
// sanitizer build's leak check sees any that are lost).
void TestDiscovery::batchesNotTakenAreBoundedAndFreed()
{
    FakeReceiver receiver(testPort());
    QObject neverRuns;
    auto mdns = std::make_unique<desktop_mdns>();
    // Delivered only when the test runs its event loop, which it does not
    // until the discovery is gone.
    connect(mdns.get(), &desktop_mdns::notifyResults, &neverRuns, [](void *) { QFAIL("a batch was delivered"); });
    m_now = 1000;
    startLoop(*mdns, receiver);
    QElapsedTimer flooding;
    flooding.start();
    int sent = 0;
    // One batch a pass of the loop, a pass about every IdleSleepMs.
    while (flooding.elapsed() < 10000 && mdns->batchesInFlight() < desktop_mdns::MaxBatchesInFlight) {
        receiver.reply("a:Flood " + QByteArray::number(sent++) + ":c:d:e:f=0");
        QThread::msleep(2);
    }
    QCOMPARE(mdns->batchesInFlight(), desktop_mdns::MaxBatchesInFlight);
    for (int i = 0; i < 200; ++i)
        receiver.reply("a:More " + QByteArray::number(i) + ":c:d:e:f=0");
    QThread::msleep(300);
    QCOMPARE(mdns->batchesInFlight(), desktop_mdns::MaxBatchesInFlight);
    mdns.reset();
    // The queued deliveries still posted find no sender-side batch to use;
    // drop them unrun.
    QCoreApplication::removePostedEvents(&neverRuns);
}

QTEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"

