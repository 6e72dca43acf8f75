/*
 * Tests ReplyReader, which parses one RTSP-style reply from a device in as many reads as it takes,
 * and ReplyStream, which takes replies one after another off a live socket. feedInChunks cuts the
 * same input at every boundary to show that the result never depends on how bytes arrive. A
 * CaptureDestination on the LogHub collects the log lines, so warning texts and the LogRateLimit
 * bound can be checked; rows that expect a warning first wait out the rate window. ScriptedPeer
 * plays timed byte scripts over loopback TCP for the stream tests of late halves, waits that run
 * out, dropping and giving up.
 */
#include "FedDevice.h"
#include "LogHub.h"
#include "LogRateLimit.h"
#include "ReplyReader.h"
#include "ReplyStream.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

using namespace QsLogging;

namespace {

// Collects every line the hub writes. The mutex guards the list against writes from another
// thread. take flushes the hub first, so lines logged before the call are in the list, then hands
// them over and leaves the list empty.
class CaptureDestination : public Destination
{
public:
    void write(const QString &line, LogLevel) override
    {
        QMutexLocker lock(&mutex);
        lines << line;
    }
    bool isValid() override { return true; }
    QStringList take()
    {
        LogHub::instance().flush(5000);
        QMutexLocker lock(&mutex);
        QStringList out;
        out.swap(lines);
        return out;
    }

private:
    QMutex mutex;
    QStringList lines;
};

// Plays a script of (pause, bytes) steps to the first client, then closes or
// waits for the client to go.
class ScriptedPeer : public QThread
{
public:
    // Each step sleeps pauseMs and then writes its bytes, so a pause splits the data on the wire.
    struct Step
    {
        int pauseMs;
        QByteArray bytes;
    };
    ScriptedPeer(QVector<Step> steps, bool closeAtEnd)
        : m_steps(std::move(steps))
        , m_closeAtEnd(closeAtEnd)
    {
    }
    // Waits for run to return so the thread object is never destroyed while its thread still runs.
    ~ScriptedPeer() override { wait(); }
    quint16 startAndGetPort()
    {
        start();
        // Blocks until run has released the semaphore after listening, so the port returned is
        // already bound.
        m_ready.acquire();
        return m_port;
    }

protected:
    void run() override
    {
        QTcpServer server;
        // Port 0 lets the system pick a free port, which run reads back.
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        m_port = server.serverPort();
        m_ready.release();
        // If no client comes within 5 s, the thread ends without writing anything.
        if (!server.waitForNewConnection(5000))
            return;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        for (const Step &step : m_steps) {
            QThread::msleep(ulong(step.pauseMs));
            socket->write(step.bytes);
            // Each step is flushed before the next pause, or the pause might not separate it from
            // the next step's bytes.
            socket->waitForBytesWritten(2000);
        }
        if (m_closeAtEnd) {
            socket->disconnectFromHost();
            // Waiting only if the close did not finish at once; an already unconnected socket has
            // nothing to wait for.
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(2000);
        } else {
            // Keeps the connection open until the client goes, up to 5 s, so the reader never sees
            // the stream end.
            socket->waitForDisconnected(5000);
        }
    }

private:
    QVector<Step> m_steps;
    bool m_closeAtEnd;
    QSemaphore m_ready;
    quint16 m_port = 0;
};

// rest holds the bytes the reader left unread in the device, which shows exactly where parsing
// stopped.
struct Outcome
{
    ReplyReader::State state;
    QByteArray code;
    QByteArray body;
    QByteArray rest;
};

// cuts are ascending absolute offsets into input; for 10 bytes and cuts {3, 7} the reader is fed
// bytes 0-2, 3-6 and 7-9, with readFromSocket after each, then the state and parts are read from
// one fresh reader.
Outcome feedInChunks(const QByteArray &input, const QVector<int> &cuts, int maxSize)
{
    FedDevice device;
    ReplyReader reader(maxSize);
    int from = 0;
    for (int cut : cuts) {
        device.feed(input.mid(from, cut - from));
        reader.readFromSocket(&device);
        from = cut;
    }
    device.feed(input.mid(from));
    reader.readFromSocket(&device);
    return {reader.state(), reader.statusCode(), reader.body(), device.rest()};
}

// For example, replyWithBody(2) gives "RTSP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nxx".
QByteArray replyWithBody(int bodySize)
{
    return "RTSP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(bodySize) + "\r\n\r\n"
        + QByteArray(bodySize, 'x');
}

// Header lines of a reply that, with its body, fills `total` bytes exactly.
QByteArray replyOfTotalSize(int total)
{
    // The head is 17 + 23 + 2 = 42 bytes whatever the body size, because the length is padded to
    // five digits; a total of 100 gives a 58-byte body and "Content-Length: 00058".
    const int headSize = int(qstrlen("RTSP/1.0 200 OK\r\nContent-Length: 00000\r\n\r\n"));
    const int bodySize = total - headSize;
    return "RTSP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(bodySize).rightJustified(5, '0')
        + "\r\n\r\n" + QByteArray(bodySize, 'b');
}

} // namespace

// Needed before State can be a QTest data column.
Q_DECLARE_METATYPE(ReplyReader::State)

class ReplyReaderTest : public QObject
{
    Q_OBJECT

    QSharedPointer<CaptureDestination> capture{new CaptureDestination};

private slots:
    // Trace level, so every line the reader writes reaches the capture; the destination is added
    // once for all tests.
    void initTestCase()
    {
        LogHub::instance().setLoggingLevel(TraceLevel);
        LogHub::instance().addDestination(capture);
    }

    void reads_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("maxSize");
        QTest::addColumn<ReplyReader::State>("state");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<QString>("warning");

        const int dflt = ReplyReader::DefaultMaxSize;
        const QByteArray second = "RTSP/1.0 200 OK\r\nCSeq: 2\r\n\r\n";

        QTest::newRow("body") << QByteArray("RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: 5\r\n\r\nhello") << dflt
                              << ReplyReader::Complete << QByteArray("200") << QByteArray("hello") << QByteArray()
                              << QString();
        // Without Content-Length the reply ends at the blank line, and what follows stays in the
        // device.
        QTest::newRow("no Content-Length") << QByteArray("RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\nextra") << dflt
                                           << ReplyReader::Complete << QByteArray("200") << QByteArray()
                                           << QByteArray("extra") << QString();
        QTest::newRow("Content-Length 0") << QByteArray("RTSP/1.0 454 Missing\r\nContent-Length: 0\r\n\r\n") << dflt
                                          << ReplyReader::Complete << QByteArray("454") << QByteArray()
                                          << QByteArray() << QString();
        // A status line with other than three space-separated fields aborts the reply right after
        // that line, so nothing of the headers is consumed.
        QTest::newRow("two-word reason") << QByteArray("RTSP/1.0 200 Very OK\r\nContent-Length: 2\r\n\r\nab") << dflt
                                         << ReplyReader::Aborted << QByteArray() << QByteArray()
                                         << QByteArray("Content-Length: 2\r\n\r\nab")
                                         << QStringLiteral("HttpRequest: received broken HTTP request, invalid first line");
        // Two spaces make an empty field, also an invalid first line; the blank line that follows
        // is left unread.
        QTest::newRow("double blank") << QByteArray("RTSP/1.0  200 OK\r\n\r\n") << dflt << ReplyReader::Aborted
                                      << QByteArray() << QByteArray() << QByteArray("\r\n")
                                      << QStringLiteral("HttpRequest: received broken HTTP request, invalid first line");
        // The header name is matched case-sensitively, so this reply has no body and the five
        // bytes remain.
        QTest::newRow("lower-case content-length")
            << QByteArray("RTSP/1.0 200 OK\r\ncontent-length: 5\r\n\r\nhello") << dflt << ReplyReader::Complete
            << QByteArray("200") << QByteArray() << QByteArray("hello") << QString();
        // A bare LF ends a line as well as CRLF.
        QTest::newRow("LF-only lines") << QByteArray("RTSP/1.0 200 OK\nContent-Length: 3\n\nabc") << dflt
                                       << ReplyReader::Complete << QByteArray("200") << QByteArray("abc")
                                       << QByteArray() << QString();
        QTest::newRow("header without colon skipped")
            << QByteArray("RTSP/1.0 200 OK\r\nnonsense\r\nContent-Length: 1\r\n\r\nz") << dflt << ReplyReader::Complete
            << QByteArray("200") << QByteArray("z") << QByteArray()
            << QStringLiteral("HttpRequest: received broken HTTP header");
        // One line for the reply, with the count and the first of them.
        QTest::newRow("many header lines without a colon")
            << QByteArray("RTSP/1.0 200 OK\r\n" + QByteArray("x\r\n").repeated(2000) + "nonsense\r\nContent-Length: 1\r\n\r\nz")
            << dflt << ReplyReader::Complete << QByteArray("200") << QByteArray("z") << QByteArray()
            << QStringLiteral("HttpRequest: received broken HTTP header \"x\" (2001 of this reply's header lines "
                              "without a colon)");
        // A negative length aborts after the head; the status line was already parsed, so the code
        // is 200, but the body stays unread.
        QTest::newRow("unreadable Content-Length")
            << QByteArray("RTSP/1.0 200 OK\r\nContent-Length: -4\r\n\r\nabcd") << dflt << ReplyReader::Aborted
            << QByteArray("200") << QByteArray() << QByteArray("abcd")
            << QStringLiteral("HttpRequest: received broken HTTP header, invalid Content-Length");
        // The reader stops at the end of its reply, leaving the next one whole in the device.
        QTest::newRow("back to back") << QByteArray("RTSP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nab" + second) << dflt
                                      << ReplyReader::Complete << QByteArray("200") << QByteArray("ab") << second
                                      << QString();

        const QByteArray big = replyWithBody(20000);
        // replyWithBody(20000) also has a five-digit length, so its head is 42 bytes like
        // replyOfTotalSize's, and headSize serves the rows below too.
        const int headSize = big.indexOf("\r\n\r\n") + 4;
        QTest::newRow("body over the default limit")
            << big << dflt << ReplyReader::Aborted << QByteArray("200") << QByteArray() << big.mid(headSize)
            << QStringLiteral("HttpRequest: expected body is too large");
        const QByteArray full = replyOfTotalSize(dflt);
        // The limit counts head and body together: a reply of exactly dflt bytes completes, and
        // one more byte aborts it.
        QTest::newRow("exactly the default limit") << full << dflt << ReplyReader::Complete << QByteArray("200")
                                                   << full.mid(headSize) << QByteArray() << QString();
        const QByteArray over = replyOfTotalSize(dflt + 1);
        QTest::newRow("one byte over the default limit")
            << over << dflt << ReplyReader::Aborted << QByteArray("200") << QByteArray() << over.mid(headSize)
            << QStringLiteral("HttpRequest: expected body is too large");
        const QByteArray longLine = "RTSP/1.0 200 OK\r\nX-Long: " + QByteArray(200, 'l') + "\r\n\r\n";
        // With a 100-byte limit the reader consumes 101 bytes, one past the limit, before
        // aborting, so rest begins at offset 101.
        QTest::newRow("header lines over the limit")
            << longLine << 100 << ReplyReader::Aborted << QByteArray("200") << QByteArray() << longLine.mid(101)
            << QStringLiteral("HttpRequest: expected body is too large");
        // Lines are looked for piece by piece; a long one is still one line.
        const QByteArray wideLine =
            "RTSP/1.0 200 OK\r\nX-Long: " + QByteArray(3000, 'w') + "\r\nContent-Length: 2\r\n\r\nab";
        // A 3000-byte header line under the default limit still parses as one line.
        QTest::newRow("header line longer than a read") << wideLine << dflt << ReplyReader::Complete
                                                        << QByteArray("200") << QByteArray("ab") << QByteArray()
                                                        << QString();
        const QByteArray hugeLine = "RTSP/1.0 200 OK\r\nX-Long: " + QByteArray(dflt + 100, 'h') + "\r\n\r\n";
        QTest::newRow("header line over the default limit")
            << hugeLine << dflt << ReplyReader::Aborted << QByteArray("200") << QByteArray()
            << hugeLine.mid(dflt + 1) << QStringLiteral("HttpRequest: expected body is too large");
    }

    void reads()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, maxSize);
        QFETCH(ReplyReader::State, state);
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, rest);
        QFETCH(QString, warning);

        // Earlier rows used up this second's lines of their kind.
        if (!warning.isEmpty())
            QTest::qWait(int(LogRateLimit::DefaultWindowMs) + 50);
        // Drops lines from earlier rows and the wait, so only this row's lines are counted.
        capture->take();
        // Compares by hand so each split can name itself in the failure; the status code is
        // compared only for Complete rows.
        const auto check = [&](const Outcome &o, const QString &how) {
            if (o.state != state || o.body != body || o.rest != rest || (state == ReplyReader::Complete && o.code != code))
                QTest::qFail(qPrintable(how), __FILE__, __LINE__);
            // False once anything has failed, which ends the cut loop at its first bad split.
            return !QTest::currentTestFailed();
        };

        // The log lines are checked only for this first, whole-input pass; the later passes repeat
        // the same warnings and would meet the rate limit.
        const Outcome whole = feedInChunks(input, {}, maxSize);
        QCOMPARE(whole.state, state);
        QCOMPARE(whole.body, body);
        QCOMPARE(whole.rest, rest);
        if (state == ReplyReader::Complete)
            QCOMPARE(whole.code, code);
        const QStringList lines = capture->take();
        if (warning.isEmpty()) {
            QVERIFY2(lines.filter(QStringLiteral("WARN")).isEmpty(), qPrintable(lines.join('\n')));
        } else {
            // Exactly one line per broken reply; for 2001 colonless lines it carries the count and
            // the first line.
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith(QStringLiteral("WARN ")), qPrintable(lines.first()));
            QVERIFY2(lines.first().contains(QLatin1Char(' ') + warning), qPrintable(lines.first()));
        }

        // Cuts at 1 .. size - 1 make every byte its own chunk.
        QVector<int> everyByte;
        for (int i = 1; i < input.size(); ++i)
            everyByte << i;
        QVERIFY(check(feedInChunks(input, everyByte, maxSize), QStringLiteral("byte by byte")));

        // Two chunks, cut at every boundary (a sample of them for the big rows).
        const int step = input.size() > 2000 ? 97 : 1;
        for (int cut = 1; cut < input.size(); cut += step) {
            if (!check(feedInChunks(input, {cut}, maxSize), QStringLiteral("cut at %1").arg(cut)))
                return;
        }
    }

    // Values are trimmed ("  7 " gives "7"), only the first colon splits ("a:b" stays whole), and
    // names match with their case.
    void headerLookupIsExact()
    {
        FedDevice device;
        device.feed("RTSP/1.0 200 OK\r\nCSeq:  7 \r\nSession: a:b\r\n\r\n");
        ReplyReader reader;
        reader.readFromSocket(&device);
        QVERIFY(reader.isComplete());
        QCOMPARE(reader.version(), QByteArray("RTSP/1.0"));
        QCOMPARE(reader.reason(), QByteArray("OK"));
        QCOMPARE(reader.header("CSeq"), QByteArray("7"));
        QCOMPARE(reader.header("Session"), QByteArray("a:b"));
        QVERIFY(!reader.hasHeader("cseq"));
    }

    // However many broken replies a peer sends, each kind of warning is
    // written a few times a second; the next line let through tells how
    // many were left out.
    void warningsAreBoundedInRate_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("warning");
        QTest::newRow("invalid first line") << QByteArray("RTSP/1.0 200 Very OK\r\n\r\n")
                                            << QStringLiteral("invalid first line");
        // The warning quotes the offending line.
        QTest::newRow("header without colon") << QByteArray("RTSP/1.0 200 OK\r\nx\r\n\r\n")
                                              << QStringLiteral("received broken HTTP header \"x\"");
        QTest::newRow("invalid Content-Length") << QByteArray("RTSP/1.0 200 OK\r\nContent-Length: x\r\n\r\n")
                                                << QStringLiteral("invalid Content-Length");
        QTest::newRow("too large") << QByteArray("RTSP/1.0 200 OK\r\nContent-Length: 99999\r\n\r\n")
                                   << QStringLiteral("expected body is too large");
    }
    void warningsAreBoundedInRate()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, warning);
        const int floodSize = 1000;
        const auto feed = [&](int times) {
            for (int i = 0; i < times; ++i)
                feedInChunks(reply, {}, ReplyReader::DefaultMaxSize);
            return capture->take().filter(warning);
        };
        QTest::qWait(int(LogRateLimit::DefaultWindowMs) + 50);
        capture->take();
        QElapsedTimer flood;
        flood.start();
        const QStringList during = feed(floodSize);
        // Whether the whole flood fit in one window decides which of the checks below can hold
        // exactly.
        const bool oneWindow = flood.elapsed() < qint64(LogRateLimit::DefaultWindowMs);
        // The bound holds for a flood within one window.
        if (oneWindow)
            QCOMPARE(during.size(), LogRateLimit::DefaultPerWindow);
        // At most the per-window allowance for each started second; a flood that took 2.3 s may
        // log up to 3 times DefaultPerWindow lines.
        QVERIFY2(during.size() <= LogRateLimit::DefaultPerWindow * (1 + int(flood.elapsed() / 1000)),
                 qPrintable(QString::number(during.size())));
        QTest::qWait(int(LogRateLimit::DefaultWindowMs) + 50);
        const QStringList after = feed(1);
        // After a quiet window one reply gives exactly one line, which carries the count held
        // back; a flood in one window leaves floodSize minus the lines let through.
        QCOMPARE(after.size(), 1);
        // A flood that a loaded machine spread over several windows has had
        // its count told in part by the later windows' lines already.
        if (oneWindow)
            QVERIFY2(after.first().contains(QStringLiteral("(%1 more since the last line)").arg(floodSize - during.size())),
                     qPrintable(after.first()));
    }

    void streamWaitsForALateHalfAndDrainLeavesNothing()
    {
        const QByteArray next = "RTSP/1.0 200 OK\r\nCSeq: 9\r\n\r\n";
        // The peer sends the head and "ab", then 150 ms later "cd" and a whole second reply, and
        // keeps the connection open.
        ScriptedPeer peer({{0, "RTSP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nab"}, {150, "cd" + next}}, false);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), peer.startAndGetPort());
        QVERIFY(socket.waitForConnected(3000));

        ReplyStream replies;
        // One call waits across the peer's pause and joins both halves of the body.
        const ReplyReader reply = replies.next(socket, 5000);
        QVERIFY(reply.isComplete());
        QCOMPARE(reply.body(), QByteArray("abcd"));
        QVERIFY(!replies.midReply());

        // Waits until the second step has arrived before draining.
        QTRY_VERIFY(socket.bytesAvailable() > 0 || socket.waitForReadyRead(100));
        // Draining returns the bytes it discarded; matching next's size shows that reading the
        // first reply left the second untouched in the socket.
        QCOMPARE(ReplyReader::drainSocket(socket), qint64(next.size()));
        QCOMPARE(socket.bytesAvailable(), qint64(0));
        socket.disconnectFromHost();
    }

    // A wait that runs out in the middle of a reply leaves the rest of it to
    // the next wait, which reads on in it: the rest is not the start of a
    // reply, and the reply after it is read whole.
    void streamReadsOnInAReplyWhoseWaitRanOut_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("rest");
        const QByteArray late = "RTSP/1.0 200 OK\r\nCSeq: 0\r\nContent-Length: 2\r\n\r\nab";
        QTest::newRow("cut in the status line") << late.left(10) << late.mid(10);
        QTest::newRow("cut in a header line") << late.left(30) << late.mid(30);
        QTest::newRow("cut in the body") << late.left(late.size() - 1) << late.right(1);
    }
    void streamReadsOnInAReplyWhoseWaitRanOut()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, rest);
        const QByteArray next = "RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Length: 2\r\n\r\ncd";
        // The 500 ms pause outlasts the 200 ms first wait, so that wait runs out in the middle of
        // the reply.
        ScriptedPeer peer({{0, first}, {500, rest + next}}, false);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), peer.startAndGetPort());
        QVERIFY(socket.waitForConnected(3000));

        ReplyStream replies;
        QCOMPARE(replies.next(socket, 200).state(), ReplyReader::Waiting);
        QVERIFY(replies.midReply());
        const ReplyReader late = replies.next(socket, 3000);
        QVERIFY(late.isComplete());
        QCOMPARE(late.header("CSeq"), QByteArray("0"));
        QCOMPARE(late.body(), QByteArray("ab"));
        const ReplyReader reply = replies.next(socket, 3000);
        QVERIFY(reply.isComplete());
        QCOMPARE(reply.header("CSeq"), QByteArray("1"));
        QCOMPARE(reply.body(), QByteArray("cd"));
        // bytesTaken counts every byte taken across the three waits, with none read twice or
        // skipped.
        QCOMPARE(replies.bytesTaken(), qint64(first.size() + rest.size() + next.size()));
        socket.disconnectFromHost();
    }

    void dropArrivedKeepsTheReplyBegun()
    {
        const QByteArray reply = "RTSP/1.0 200 OK\r\nCSeq: 3\r\n\r\n";
        // Two whole replies and the first 12 bytes of a third, then after 300 ms the third's rest
        // and a fourth reply.
        ScriptedPeer peer({{0, reply + reply + reply.left(12)}, {300, reply.mid(12) + reply}}, false);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), peer.startAndGetPort());
        QVERIFY(socket.waitForConnected(3000));
        // Waits until the first step is in, so dropArrived has it all to drop.
        QTRY_VERIFY(socket.bytesAvailable() >= 2 * reply.size() + 12 || socket.waitForReadyRead(100));

        ReplyStream replies;
        replies.dropArrived(socket, 1000);
        QVERIFY(replies.midReply());
        // After the drop the stream is still inside the third reply, so the next call finishes it
        // from its rest and does not take that rest as a new reply.
        QCOMPARE(replies.next(socket, 3000).state(), ReplyReader::Complete);
        QVERIFY(!replies.midReply());
        QCOMPARE(replies.next(socket, 3000).header("CSeq"), QByteArray("3"));
        QCOMPARE(socket.bytesAvailable(), qint64(0));
        socket.disconnectFromHost();
    }

    void streamGivesUp_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("close");
        QTest::addColumn<int>("timeoutMs");
        // When the stop check turns true; -1 for never.
        QTest::addColumn<int>("stopAfterMs");
        // Rows end three ways: a silent peer by the 300 ms time-out, a peer closing mid-body by
        // the close, and a trickle by the stop check after 200 ms.
        QTest::newRow("silent peer") << QByteArray() << false << 300 << -1;
        QTest::newRow("peer closes mid-body") << QByteArray("RTSP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nab") << true
                                              << 10000 << -1;
        QTest::newRow("stop while a reply trickles") << QByteArray("RTSP/1.0 200") << false << 10000 << 200;
    }

    void streamGivesUp()
    {
        QFETCH(QByteArray, sent);
        QFETCH(bool, close);
        QFETCH(int, timeoutMs);
        QFETCH(int, stopAfterMs);
        ScriptedPeer peer({{0, sent}}, close);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), peer.startAndGetPort());
        QVERIFY(socket.waitForConnected(3000));

        QElapsedTimer clock;
        clock.start();
        // stopAfterMs of -1 makes the check always false.
        const StopCheck stopped = [&] { return stopAfterMs >= 0 && clock.elapsed() >= stopAfterMs; };
        ReplyStream replies;
        const ReplyReader reply = replies.next(socket, timeoutMs, stopped);
        QCOMPARE(reply.state(), ReplyReader::Waiting);
        QVERIFY(reply.body().isEmpty());
        // The stream counts as mid-reply exactly when the peer sent something.
        QCOMPARE(replies.midReply(), !sent.isEmpty());
        // Well before the time-out when the peer closes or a stop comes.
        const int bound = stopAfterMs >= 0 ? stopAfterMs + 1000 : close ? 3000 : timeoutMs + 1000;
        QVERIFY2(clock.elapsed() < bound, qPrintable(QString::number(clock.elapsed())));
        if (close)
            QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        // Dropping the connection ends the peer's wait for the client to go, so its destructor's
        // wait does not last the full 5 s.
        socket.abort();
    }
};

// A QCoreApplication is enough, since these tests build no widgets.
QTEST_GUILESS_MAIN(ReplyReaderTest)
#include "tst_replyreader.moc"
