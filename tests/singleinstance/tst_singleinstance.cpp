/*
 * Tests the single-instance layer by running this same executable again as child processes. main
 * sends a child started with --instance into runInstance, which prints "primary" once its
 * SingleApplication is built and then one line for each start or message it is told of. The
 * Instance wrapper starts such a child, reads its output line by line and ends it when it goes out
 * of scope. Each test compares the lines a primary prints with what second starts, killed
 * predecessors, racing starts or hand-made greetings sent over the local socket should cause.
 */
#include "QuitOnSignal.h"
#include "SingleApplication.h"
#include "SingleInstanceProtocol.h"

#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The bound for every wait on a child or socket: connecting, writing, reading a line and finishing
// all give up after five seconds.
constexpr int WaitMs = 5000;

// Runs in a child: reports on standard output what the instance learns.
int runInstance(int argc, char *argv[])
{
    // A second start is expected to end inside this constructor with exit code 0, because
    // secondStartGreetsPrimary requires its standard output to stay empty.
    SingleApplication app(argc, argv);
    const QuitOnSignal quitOnTerminate; // a clean end removes the shared block
    QObject::connect(&app, &SingleApplication::instanceStarted, [] {
        std::fputs("started\n", stdout);
        // Flushed at once because standard output to a pipe is fully buffered, and the parent's
        // nextLine waits for whole lines.
        std::fflush(stdout);
    });
    QObject::connect(&app, &SingleApplication::receivedMessage, [](quint32 id, const QByteArray &message) {
        // %u matches the quint32 id, and the message is printed only up to its first zero byte,
        // since constData is read as a C string.
        std::printf("message %u %s\n", id, message.constData());
        std::fflush(stdout);
    });
    std::fputs("primary\n", stdout);
    std::fflush(stdout);
    return app.exec();
}

// A child instance that is killed when the test is done with it.
class Instance
{
public:
    Instance()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Runs this test binary again, and main sees the single --instance argument and calls
        // runInstance instead of the tests.
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--instance")});
    }
    ~Instance()
    {
        // Asks for a normal end first so the child can quit cleanly. A child still running after
        // WaitMs is killed, and the second wait then collects it.
        m_process.terminate();
        if (!m_process.waitForFinished(WaitMs))
            m_process.kill();
        m_process.waitForFinished(WaitMs);
    }
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;

    QProcess &process() { return m_process; }

    // The next line of its output, without the line end; empty when none comes.
    QByteArray nextLine()
    {
        // A partial line stays buffered until its line end arrives. If nothing new comes within
        // WaitMs, or the child has ended, the empty result makes the caller's comparison fail
        // rather than hang.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(WaitMs))
                return {};
        }
        return m_process.readLine().trimmed();
    }

private:
    QProcess m_process;
};

// Writes raw bytes to the primary's local server under the name the instance uses, without going
// through SingleApplication, so greetingChecked can send malformed greetings. Returns false if no
// server accepts within WaitMs.
bool sendToServer(const QByteArray &bytes)
{
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::nativeName(SingleInstance::instanceKey()));
    if (!socket.waitForConnected(WaitMs))
        return false;
    socket.write(bytes);
    return socket.waitForBytesWritten(WaitMs);
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT
private slots:
    void checksumDigits_data();
    void checksumDigits();
    void secondStartGreetsPrimary();
    void killedPrimaryDoesNotLockOut();
    void simultaneousStartsGiveOnePrimary();
    void greetingChecked_data();
    void greetingChecked();
};

void SingleInstanceTest::checksumDigits_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("below ten") << 0x0005 << QByteArray("\x35");
    QTest::newRow("zero") << 0x0000 << QByteArray("0");
    QTest::newRow("one digit wraps") << 0x00FF << QByteArray("\x56");
    QTest::newRow("two digits") << 0x1234 << QByteArray("\x69\x8B");
}

void SingleInstanceTest::checksumDigits()
{
    QFETCH(int, value);
    QFETCH(QByteArray, text);
    QCOMPARE(SingleInstance::checksumDigits(quint16(value)), text);
}

void SingleInstanceTest::secondStartGreetsPrimary()
{
    Instance primary;
    // Waiting for "primary" before starting the second child makes sure the first already holds
    // the instance, so the second is the one that must greet and end.
    QCOMPARE(primary.nextLine(), QByteArray("primary"));

    Instance second;
    QVERIFY(second.process().waitForFinished(WaitMs));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    QCOMPARE(second.process().readAllStandardOutput(), QByteArray());

    // The second start's greeting reaches the primary as instanceStarted.
    QCOMPARE(primary.nextLine(), QByteArray("started"));
}

void SingleInstanceTest::killedPrimaryDoesNotLockOut()
{
    {
        Instance killed;
        QCOMPARE(killed.nextLine(), QByteArray("primary"));
        killed.process().kill(); // leaves the block and the socket file behind
        QVERIFY(killed.process().waitForFinished(WaitMs));
    }

    // The next start must still become primary despite what the killed one left, and must then
    // serve a greeting, as the second start below checks.
    Instance next;
    QCOMPARE(next.nextLine(), QByteArray("primary"));
    Instance second;
    QVERIFY(second.process().waitForFinished(WaitMs));
    QCOMPARE(second.process().exitCode(), 0);
    QCOMPARE(next.nextLine(), QByteArray("started"));
}

void SingleInstanceTest::simultaneousStartsGiveOnePrimary()
{
    // All four children are started before any output is read, so their starts overlap.
    std::vector<std::unique_ptr<Instance>> instances;
    for (int i = 0; i < 4; ++i)
        instances.push_back(std::make_unique<Instance>());
    int primaries = 0;
    for (auto &instance : instances) {
        // A child that prints no line within WaitMs is counted as a non-primary and must have
        // exited with code 0.
        if (instance->nextLine() == "primary")
            ++primaries;
        else
            QCOMPARE(instance->process().exitCode(), 0);
    }
    QCOMPARE(primaries, 1);
}

void SingleInstanceTest::greetingChecked_data()
{
    const QString key = SingleInstance::instanceKey();
    const QByteArray valid = SingleInstance::greeting(key, 'N', 0);
    QByteArray badChecksum = valid;
    // Flipping the lowest bit of the last byte changes it by one, for example 0x35 becomes 0x34,
    // and the row expects that greeting to be rejected.
    badChecksum[badChecksum.size() - 1] = char(badChecksum.at(badChecksum.size() - 1) ^ 0x01);
    QString otherKey = key;
    // Changing only the first character gives a key of the same length that differs from the real
    // one: A becomes B, and anything else becomes A.
    otherKey[0] = otherKey.at(0) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');

    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("started");
    QTest::newRow("new instance") << valid << true;
    QTest::newRow("secondary without notify") << SingleInstance::greeting(key, 'S', 1) << false;
    QTest::newRow("checksum changed") << badChecksum << false;
    QTest::newRow("other key") << SingleInstance::greeting(otherKey, 'N', 0) << false;
    QTest::newRow("unknown type") << SingleInstance::greeting(key, 'X', 0) << false;
}

void SingleInstanceTest::greetingChecked()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, started);

    Instance primary;
    QCOMPARE(primary.nextLine(), QByteArray("primary"));
    // Each sendToServer call opens its own connection, so the greeting and the probe arrive as two
    // separate clients.
    QVERIFY(sendToServer(bytes));
    // A message behind a valid greeting marks the end of what the first
    // greeting caused.
    QVERIFY(sendToServer(SingleInstance::greeting(SingleInstance::instanceKey(), 'R', 7) + "probe"));

    // For rejected rows the very next line must be the probe's, so any stray "started" fails the
    // comparison below.
    if (started)
        QCOMPARE(primary.nextLine(), QByteArray("started"));
    QCOMPARE(primary.nextLine(), QByteArray("message 7 probe"));
}

int main(int argc, char *argv[])
{
    // Only an exact single --instance argument takes the child path, and any other arguments,
    // including QtTest options, run the tests.
    if (argc == 2 && qstrcmp(argv[1], "--instance") == 0)
        return runInstance(argc, argv);
    QCoreApplication app(argc, argv);
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
