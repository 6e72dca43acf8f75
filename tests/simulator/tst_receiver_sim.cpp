// Plays the client's side of the session by hand against the real
// castwell-receiver-sim, so that the session tests can trust its answers
// and its record.
#include "ReceiverSimulator.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTcpSocket>
#include <QtTest>

#include <plist/plist.h>

#include <memory>

namespace {

// One address for every test in this file, taken once at static initialisation; each simulator
// listens on it and each client connects to it.
const QString Address = testenv::uniqueLoopbackAddress();

// The deleter lets Plist own a libplist tree and free it on every return path, including the early
// return in replyPorts.
struct PlistFree
{
    void operator()(void *node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// The bytes are copied into the QByteArray before plist_to_bin_free releases libplist's buffer.
QByteArray toBin(plist_t root)
{
    char *bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    const QByteArray out(bin, int(length));
    plist_to_bin_free(bin);
    return out;
}

// Takes ownership of stream: it is appended into the array that root owns, and the whole tree is
// freed when root goes out of scope. Callers must not free stream themselves.
QByteArray streamsBody(plist_t stream)
{
    const Plist root(plist_new_dict());
    plist_t streams = plist_new_array();
    plist_array_append_item(streams, stream);
    plist_dict_set_item(root.get(), "streams", streams);
    return toBin(root.get());
}

QByteArray machineBody(const QByteArray &name)
{
    plist_t s = plist_new_dict();
    plist_dict_set_item(s, "type", plist_new_uint(110));
    plist_dict_set_item(s, "windowStream", plist_new_bool(1));
    // machine_name and machine_ip are written as data rather than strings; the outline check in
    // machineSetupIsAnsweredAndRecorded expects the type "data" for both.
    plist_dict_set_item(s, "machine_name", plist_new_data(name.constData(), uint64_t(name.size())));
    plist_dict_set_item(s, "machine_ip", plist_new_data("10.1.2.3", 8));
    return streamsBody(s);
}

QByteArray audioBody()
{
    plist_t s = plist_new_dict();
    plist_dict_set_item(s, "type", plist_new_uint(96));
    plist_dict_set_item(s, "audioFormat", plist_new_uint(16777216));
    return streamsBody(s);
}

QByteArray setupHead(int cseq, int length, bool machine)
{
    QByteArray head = "SETUP rtsp://127.0.0.2 RTSP/1.0\r\nCSeq: " + QByteArray::number(cseq)
                      + "\r\nUser-Agent: Kestro (Kestro 1.0)\r\n";
    // Only the machine SETUP carries AspectRatio, placed between User-Agent and Content-Length;
    // the header order is checked at 826.
    if (machine)
        head += "AspectRatio: 1\r\n";
    return head + "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
}

QByteArray optionsRequest(int cseq)
{
    return "OPTIONS rtsp://127.0.0.2 RTSP/1.0\r\nCSeq: " + QByteArray::number(cseq)
           + "\r\nUser-Agent: Kestro (Kestro 1.0)\r\nContent-Length: 0\r\n\r\n";
}

struct Reply
{
    QByteArray head;
    QByteArray body;
    // The head keeps its blank-line terminator; the status line is everything before the first
    // CRLF.
    QByteArray statusLine() const { return head.left(head.indexOf("\r\n")); }
};

// The client's side of one session connection.
class SessionClient
{
public:
    // The default port is the session port, which otherChannelsAreDrained expects to be refused
    // under the refuse fault.
    bool connectTo(quint16 port = 51040)
    {
        m_socket.connectToHost(Address, port);
        return m_socket.waitForConnected(3000);
    }

    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        // Blocks for up to 3 s until the bytes are handed to the socket. Because of this, the
        // qWait between two send calls keeps head and body as separate writes.
        m_socket.waitForBytesWritten(3000);
    }

    // Head and body as Content-Length announces, waiting at most timeoutMs.
    bool readReply(Reply *reply, int timeoutMs = 3000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            // Bytes already buffered are parsed before any wait, so a reply that came in with the
            // previous one is returned at once. Whatever follows it stays in m_buffer for the next
            // call.
            const int headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                const QByteArray head = m_buffer.left(headEnd + 4);
                const int at = head.indexOf("Content-Length: ");
                // The value starts 16 bytes after the match, the length of "Content-Length: ". For
                // example, "Content-Length: 42\r\n" gives 42. If the header is missing, the body
                // length is 0.
                const int length = at < 0 ? 0 : head.mid(at + 16, head.indexOf("\r\n", at) - at - 16).toInt();
                // Only once the whole body is buffered are head and body taken out and removed
                // from the buffer; otherwise more bytes are read.
                if (m_buffer.size() >= headEnd + 4 + length) {
                    reply->head = head;
                    reply->body = m_buffer.mid(headEnd + 4, length);
                    m_buffer.remove(0, headEnd + 4 + length);
                    return true;
                }
            }
            // The remaining budget shrinks with every read, so the total wait across all reads
            // stays within timeoutMs. Once the budget reaches zero, waitForMore returns false
            // without waiting.
            if (!waitForMore(int(timeoutMs - timer.elapsed())))
                return false;
        }
    }

    bool waitForMore(int timeoutMs)
    {
        if (timeoutMs <= 0 || !m_socket.waitForReadyRead(timeoutMs))
            return false;
        m_buffer += m_socket.readAll();
        return true;
    }

    // Everything received so far, without waiting.
    QByteArray takeAvailable()
    {
        // The whole buffer is returned but not consumed, so a later readReply still parses the
        // same bytes.
        m_buffer += m_socket.readAll();
        return m_buffer;
    }

    QTcpSocket &socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

quint64 uintAt(plist_t dict, const char *key, bool *present)
{
    plist_t node = plist_dict_get_item(dict, key);
    *present = node && plist_get_node_type(node) == PLIST_UINT;
    uint64_t v = 0;
    if (*present)
        plist_get_uint_val(node, &v);
    return v;
}

// The ports of an audio SETUP reply; -1 for a missing key.
QList<qint64> replyPorts(const QByteArray &body)
{
    plist_t root = nullptr;
    plist_from_bin(body.constData(), uint32_t(body.size()), &root);
    const Plist owner(root);
    // root starts out null; if no tree comes back it stays null, and the empty list returned can
    // never equal a four-port row.
    plist_t stream = root ? plist_array_get_item(plist_dict_get_item(root, "streams"), 0) : nullptr;
    if (!stream)
        return {};
    QList<qint64> out;
    // The fixed order gives lists such as {96, 50001, 50002, 50003} to compare with a row; an
    // absent key gives -1 in its place.
    for (const char *key : {"type", "dataPort", "controlPort", "mousePort"}) {
        bool present = false;
        const quint64 v = uintAt(stream, key, &present);
        out << (present ? qint64(v) : -1);
    }
    return out;
}

} // namespace

// Each test starts its own simulator on Address and stops it at the end, so records never carry
// over from one test to the next.
class TestReceiverSim : public QObject
{
    Q_OBJECT

private slots:
    void machineSetupIsAnsweredAndRecorded();
    void audioSetupNamesThePorts_data();
    void audioSetupNamesThePorts();
    void faultsShapeTheReplyBytes_data();
    void faultsShapeTheReplyBytes();
    void optionsFaultsWithholdAndClose();
    void faultsCanSpareLaterConnections();
    void otherChannelsAreDrained();
};

void TestReceiverSim::machineSetupIsAnsweredAndRecorded()
{
    ReceiverSimulator sim(Address);
    QVERIFY2(sim.start(), qPrintable(sim.output()));

    const QByteArray name = QStringLiteral("Büro-PC").toUtf8();
    const QByteArray body = machineBody(name);
    const QByteArray head = setupHead(0, body.size(), true);
    SessionClient client;
    QVERIFY(client.connectTo());
    // Head and body in separate writes, as the client sends them.
    client.send(head);
    QTest::qWait(50);
    client.send(body);

    Reply reply;
    QVERIFY(client.readReply(&reply));
    // The machine SETUP is answered with its CSeq echoed and an empty body.
    QCOMPARE(reply.head, QByteArray("RTSP/1.0 200 OK\r\nCSeq: 0\r\nContent-Length: 0\r\n\r\n"));

    QVERIFY(sim.waitForRequests(QStringLiteral("SETUP")));
    const QJsonObject r = sim.requests().first();
    QCOMPARE(ReceiverSimulator::raw(r), head + body);
    // Connections are numbered from 1 in the simulator's record.
    QCOMPARE(r.value("conn").toInt(), 1);
    QCOMPARE(r.value("uri").toString(), QStringLiteral("rtsp://127.0.0.2"));
    QCOMPARE(r.value("cseq").toInt(-1), 0);
    const QList<QPair<QString, QString>> expectedHeaders{{"CSeq", "0"},
                                                         {"User-Agent", "Kestro (Kestro 1.0)"},
                                                         {"AspectRatio", "1"},
                                                         {"Content-Length", QString::number(body.size())}};
    QCOMPARE(ReceiverSimulator::headers(r), expectedHeaders);

    const QJsonObject stream = r.value("body")["streams"][0].toObject();
    QCOMPARE(stream.value("type").toInt(), 110);
    QCOMPARE(stream.value("windowStream").toBool(), true);
    QCOMPARE(stream.value("machine_name").toString(), QStringLiteral("Büro-PC"));
    // The outline keeps the key order and tells data from text.
    const QJsonArray outline = r.value("bodyOutline").toArray();
    QStringList order;
    for (const QJsonValue &e : outline)
        order << e[0].toString() + QLatin1Char(':') + e[1].toString();
    QCOMPARE(order, QStringList({":dict", "streams:array", "streams/0:dict", "streams/0/type:uint",
                                 "streams/0/windowStream:bool", "streams/0/machine_name:data",
                                 "streams/0/machine_ip:data"}));
    QCOMPARE(outline.at(5)[2].toString(), QString::fromLatin1(name.toHex()));

    client.socket().disconnectFromHost();
    // A close by the client is recorded as closed by "peer", and stop appends a final "stop"
    // record.
    QVERIFY(sim.waitForRecords("session", "disconnect"));
    QCOMPARE(sim.records("session", "disconnect").first().value("closedBy").toString(), QStringLiteral("peer"));
    QVERIFY(sim.stop());
    QCOMPARE(sim.records().last().value("event").toString(), QStringLiteral("stop"));
}

void TestReceiverSim::audioSetupNamesThePorts_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<qint64>>("ports");

    // With no port options, the simulator names 51070, 51080 and 51050, as
    // faultsShapeTheReplyBytes expects. Both ways of dropping the mouse port give -1, and
    // data-port-0 sends 0 while leaving the other ports as they are.
    const QStringList ports{"--data-port", "50001", "--control-port", "50002", "--mouse-port", "50003"};
    QTest::newRow("all ports") << ports << QList<qint64>{96, 50001, 50002, 50003};
    QTest::newRow("--no-mouse-port") << ports + QStringList{"--no-mouse-port"} << QList<qint64>{96, 50001, 50002, -1};
    QTest::newRow("fault no-mouse-port") << ports + QStringList{"--fault", "no-mouse-port"}
                                         << QList<qint64>{96, 50001, 50002, -1};
    QTest::newRow("fault data-port-0") << ports + QStringList{"--fault", "data-port-0"}
                                       << QList<qint64>{96, 0, 50002, 50003};
}

void TestReceiverSim::audioSetupNamesThePorts()
{
    QFETCH(QStringList, args);
    QFETCH(QList<qint64>, ports);
    ReceiverSimulator sim(Address);
    QVERIFY2(sim.start(args), qPrintable(sim.output()));

    SessionClient client;
    QVERIFY(client.connectTo());
    const QByteArray machine = machineBody("pc");
    // The machine SETUP (CSeq 0) comes first; its reply has an empty body, and only the audio
    // SETUP (CSeq 1) is answered with ports.
    client.send(setupHead(0, machine.size(), true) + machine);
    Reply reply;
    QVERIFY(client.readReply(&reply));
    QCOMPARE(reply.body, QByteArray());

    const QByteArray audio = audioBody();
    client.send(setupHead(1, audio.size(), false) + audio);
    QVERIFY(client.readReply(&reply));
    QCOMPARE(reply.statusLine(), QByteArray("RTSP/1.0 200 OK"));
    QVERIFY(reply.head.contains("\r\nCSeq: 1\r\n"));
    QCOMPARE(replyPorts(reply.body), ports);

    QVERIFY(sim.waitForRequests("SETUP", 2));
    // The simulator decodes the audio body as well, so the record shows its audioFormat.
    QCOMPARE(sim.requests().at(1).value("body")["streams"][0]["audioFormat"].toInt(), 16777216);
    QVERIFY(sim.stop());
}

void TestReceiverSim::faultsShapeTheReplyBytes_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("two-word-reason") << "two-word-reason";
    QTest::newRow("split") << "split";
    QTest::newRow("big-body") << "big-body";
}

void TestReceiverSim::faultsShapeTheReplyBytes()
{
    QFETCH(QString, fault);
    ReceiverSimulator sim(Address);
    QVERIFY2(sim.start({"--fault", fault}), qPrintable(sim.output()));

    SessionClient client;
    QVERIFY(client.connectTo());
    const QByteArray audio = audioBody();
    // A lone audio SETUP with CSeq 5, with no machine SETUP before it, still gets the default
    // ports at 935.
    client.send(setupHead(5, audio.size(), false) + audio);

    if (fault == QLatin1String("split")) {
        // What is there when the first bytes arrive is only the head; the
        // body follows in a second write.
        QVERIFY(client.waitForMore(3000));
        QTest::qWait(50);
        const QByteArray first = client.takeAvailable();
        QVERIFY2(first.endsWith("\r\n\r\n"), first.constData());
        QVERIFY(!first.contains("bplist00"));
    }
    Reply reply;
    QVERIFY(client.readReply(&reply));

    if (fault == QLatin1String("two-word-reason"))
        QCOMPARE(reply.statusLine(), QByteArray("RTSP/1.0 200 OK Fine"));
    else
        QCOMPARE(reply.statusLine(), QByteArray("RTSP/1.0 200 OK"));
    if (fault == QLatin1String("big-body")) {
        // The body is over 4096 bytes, but the whole reply is under 16000 bytes and still decodes
        // to the same ports.
        QVERIFY2(reply.body.size() > 4096, QByteArray::number(reply.body.size()).constData());
        QVERIFY(reply.head.size() + reply.body.size() < 16000);
    } else {
        QVERIFY(reply.body.size() < 4096);
    }
    QCOMPARE(replyPorts(reply.body), (QList<qint64>{96, 51070, 51080, 51050}));

    QVERIFY(sim.waitForRecords("session", "reply"));
    const QJsonObject recorded = sim.records("session", "reply").first();
    QCOMPARE(ReceiverSimulator::raw(recorded), reply.head + reply.body);
    // The record counts the writes a reply went out in: 2 for split and 1 otherwise.
    QCOMPARE(recorded.value("parts").toInt(), fault == QLatin1String("split") ? 2 : 1);
    QVERIFY(sim.stop());
}

void TestReceiverSim::optionsFaultsWithholdAndClose()
{
    ReceiverSimulator sim(Address);
    QVERIFY2(sim.start({"--fault", "no-options-reply=1", "--fault", "close-session=2"}), qPrintable(sim.output()));

    SessionClient client;
    QVERIFY(client.connectTo());
    // Request 0 is answered. Request 1 gets no reply and the connection is closed by the
    // simulator. The record shows one no-reply entry with cseq 1 and its reason.
    client.send(optionsRequest(0));
    Reply reply;
    QVERIFY(client.readReply(&reply));
    QVERIFY(reply.head.contains("CSeq: 0\r\n"));

    client.send(optionsRequest(1));
    // The close may already have been processed, in which case waiting for a disconnect would
    // fail, so the state is checked first.
    QVERIFY(client.socket().state() == QAbstractSocket::UnconnectedState
            || client.socket().waitForDisconnected(3000));
    QCOMPARE(client.socket().readAll(), QByteArray());

    QVERIFY(sim.waitForRecords("session", "disconnect"));
    const QList<QJsonObject> withheld = sim.records("session", "no-reply");
    QCOMPARE(withheld.size(), 1);
    QCOMPARE(withheld.first().value("cseq").toInt(), 1);
    QCOMPARE(withheld.first().value("reason").toString(), QStringLiteral("no-options-reply"));
    QCOMPARE(sim.records("session", "disconnect").first().value("closedBy").toString(),
             QStringLiteral("simulator"));
    QVERIFY(sim.stop());
}

void TestReceiverSim::faultsCanSpareLaterConnections()
{
    ReceiverSimulator sim(Address);
    QVERIFY2(sim.start({"--fault", "two-word-reason", "--fault-connections", "1"}), qPrintable(sim.output()));

    QByteArrayList statusLines;
    // Each loop iteration destroys its client, so the second request goes out on a new connection.
    // Only the first connection gets the two-word reason, and the second is recorded as conn 2.
    for (int i = 0; i < 2; ++i) {
        SessionClient client;
        QVERIFY(client.connectTo());
        client.send(optionsRequest(i));
        Reply reply;
        QVERIFY(client.readReply(&reply));
        statusLines << reply.statusLine();
    }
    QCOMPARE(statusLines, QByteArrayList({"RTSP/1.0 200 OK Fine", "RTSP/1.0 200 OK"}));
    QVERIFY(sim.waitForRequests("OPTIONS", 2));
    QCOMPARE(sim.requests().at(1).value("conn").toInt(), 2);
    QVERIFY(sim.stop());
}

void TestReceiverSim::otherChannelsAreDrained()
{
    ReceiverSimulator sim(Address);
    QVERIFY2(sim.start({"--fault", "refuse"}), qPrintable(sim.output()));

    // Under refuse, the session port rejects the connection, while the other channels below still
    // accept connections and read what they are sent.
    QTcpSocket session;
    session.connectToHost(Address, 51040);
    QVERIFY(!session.waitForConnected(3000));
    QCOMPARE(session.error(), QAbstractSocket::ConnectionRefusedError);

    const QList<QPair<QString, quint16>> channels{
        {"video", 51030}, {"heartbeat", 51060}, {"control", 52020}, {"command", 52030}};
    for (const auto &c : channels) {
        QTcpSocket socket;
        socket.connectToHost(Address, c.second);
        QVERIFY2(socket.waitForConnected(3000), qPrintable(c.first));
        // The sizes differ by port: 51030 % 7 = 0, 51060 % 7 = 2, 52020 % 7 = 3 and 52030 % 7 = 6,
        // giving 1000, 1002, 1003 and 1006 bytes. Each disconnect record must report its channel's
        // own count.
        socket.write(QByteArray(1000 + c.second % 7, 'x'));
        QVERIFY(socket.waitForBytesWritten(3000));
        QVERIFY(sim.waitForRecords(c.first, "connect"));
        QTest::qWait(50);
        socket.disconnectFromHost();
        QVERIFY(sim.waitForRecords(c.first, "disconnect"));
        QCOMPARE(sim.records(c.first, "disconnect").first().value("bytes").toInt(), 1000 + c.second % 7);
    }

    // A connection still open at the end is recorded as closed by the simulator.
    QTcpSocket open;
    open.connectToHost(Address, 51030);
    QVERIFY(open.waitForConnected(3000));
    QVERIFY(sim.waitForRecords("video", "connect", 2));
    QVERIFY(sim.stop());
    const QList<QJsonObject> all = sim.records();
    QCOMPARE(all.last().value("event").toString(), QStringLiteral("stop"));
    // The record just before "stop" is the second video connection, still open when the simulator
    // stopped, so it is recorded as closed by the simulator.
    const QJsonObject last = all.at(all.size() - 2);
    QCOMPARE(last.value("channel").toString(), QStringLiteral("video"));
    QCOMPARE(last.value("conn").toInt(), 2);
    QCOMPARE(last.value("closedBy").toString(), QStringLiteral("simulator"));
}

QTEST_GUILESS_MAIN(TestReceiverSim)
#include "tst_receiver_sim.moc"
