// The real BrivanoClient on an X screen against a receiver with one fault per
// row, driven by clicks as a user would drive it: whatever the receiver
// sends, the client's GUI thread keeps answering, its windows stay on the
// screen and at their size, its memory and its log stay bounded, and it ends
// promptly on SIGTERM.
#include "ClientDesktop.h"
#include "LabEnvironment.h"
#include "NetworkGuard.h"
#include "ReceiverSimulator.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>

namespace {

// How far the test takes the client before the fault runs its course.
enum class Drive {
    // Stays on the device list (discovery goes on).
    Scan,
    // Connects to the receiver's row.
    Connect,
    // Connects and opens the preview of the receiver's screen.
    Preview,
    // Connects; the receiver then asks for the cast through its heartbeat.
    Cast,
};

struct Row {
    QStringList simulatorArgs;
    Drive drive = Drive::Scan;
    // How long the fault runs once the drive is done; then SIGTERM.
    int faultMs = 8000;
    // Memory growth over the fault is bounded too (a flood that must not
    // grow the client), judged from a few seconds into it.
    bool boundedGrowth = false;
};

// Under AddressSanitizer every step is slower, and freed memory waits in
// quarantine.
#if defined(__SANITIZE_ADDRESS__)
constexpr int TimeFactor = 3;
constexpr int MemoryFactor = 2;
// Freed memory waits in quarantine there, so the resident size grows with
// every allocation: growth is judged by the normal build only.
constexpr bool GrowthMeasured = false;
#else
constexpr int TimeFactor = 1;
constexpr int MemoryFactor = 1;
constexpr bool GrowthMeasured = true;
#endif

constexpr qint64 PeakMemoryKiB = 400 * 1024 * MemoryFactor;
constexpr qint64 GrowthKiB = 12 * 1024 * MemoryFactor;
// From SIGTERM to the exit; the slack is for a loaded machine.
constexpr int ExitBoundMs = (2000 + 500) * TimeFactor;
// The longest the GUI thread may leave a ping unanswered. A cast's start
// and stop run on it and take a moment, longer on a loaded machine; a
// decode or a flood of queued calls that holds it for many seconds is what
// this catches.
constexpr int GuiHeldBoundMs = 2500 * TimeFactor;
// Log written during the fault, per minute.
constexpr qint64 LogBytesPerMinute = 1024 * 1024;
// Start-up on a loaded machine, and each step of the drive.
constexpr int StartUpLimitMs = 120000;
constexpr int StepLimitMs = 20000 * TimeFactor;
// Where the first steady phase of a flood ends and growth is measured from.
constexpr int GrowthSettleMs = 5000;

// Button centres in the main window at 1920x1080 (the form's fixed layout,
// shadow margin included): the first row's Connect, the menu button of the
// title bar, and the menu's "TV mirror" entry.
const QPoint ConnectButton(461, 218);
const QPoint MenuButton(423, 66);
const QPoint TvMirrorEntry(415, 301);

qint64 statusKiB(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("%1:\\s*(\\d+) kB").arg(QLatin1String(field)))
                                          .match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// The client's log folder under its HOME, and all its log files' bytes.
qint64 logBytes(const QString &home)
{
    qint64 total = 0;
    const QDir dir(home + QStringLiteral("/.local/share/BrivanoClient"));
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("BrivanoClient.txt*")}, QDir::Files))
        total += f.size();
    return total;
}

QByteArray logText(const QString &home)
{
    QFile f(home + QStringLiteral("/.local/share/BrivanoClient/BrivanoClient.txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One run of the client: everything the row checks, gathered while it ran.
struct ClientRun {
    QString failure;
    qint64 peakKiB = 0;
    qint64 growthKiB = 0;
    qint64 longestPingMs = 0;
    qint64 logBytesPerMinute = 0;
    qint64 exitMs = -1;
    QSize formSize;
    QStringList offScreen;
};

class ClientUnderTest
{
public:
    ClientUnderTest(ClientDesktop &desktop, const QString &home)
        : m_desktop(desktop), m_home(home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    }

    ~ClientUnderTest()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool start(ClientRun &run)
    {
        m_process.start(testenv::binary(QStringLiteral("BrivanoClient")), QStringList());
        if (!m_process.waitForStarted(5000))
            return fail(run, QStringLiteral("no start: ") + m_process.errorString());
        const bool up = watchUntil(run, StartUpLimitMs, [&] {
            return logText(m_home).contains("SM_CYSCREEN: ") && !m_desktop.windowsOf(pid()).isEmpty();
        });
        if (!up)
            return fail(run, QStringLiteral("the main window did not come up"));
        m_window = m_desktop.windowsOf(pid()).constFirst();
        run.formSize = m_desktop.geometry(m_window).size();
        return true;
    }

    qint64 pid() const { return m_process.processId(); }
    xcb_window_t mainWindow() const { return m_window; }
    QPoint inWindow(const QPoint &p) { return m_desktop.geometry(m_window).topLeft() + p; }

    // Keeps watching the client (memory, windows, pings) until done() holds
    // or limitMs has passed; false when it has not come or the client ended.
    bool watchUntil(ClientRun &run, int limitMs, const std::function<bool()> &done)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < limitMs) {
            if (m_process.state() != QProcess::Running)
                return false;
            watchOnce(run);
            if (done())
                return true;
            m_process.waitForFinished(50);
        }
        return false;
    }

    void watchFor(ClientRun &run, int ms)
    {
        watchUntil(run, ms, [] { return false; });
    }

    // SIGTERM, then the time to the exit, which must be a clean one.
    void terminate(ClientRun &run)
    {
        watchOnce(run);
        if (m_process.state() != QProcess::Running) {
            fail(run, QStringLiteral("ended before SIGTERM: ") + QString::fromLocal8Bit(m_process.readAll()).right(2000));
            return;
        }
        ::kill(pid_t(pid()), SIGTERM);
        QElapsedTimer stopping;
        stopping.start();
        if (!m_process.waitForFinished(ExitBoundMs + 10000)) {
            fail(run, QStringLiteral("still running 10 s past the exit bound after SIGTERM"));
            return;
        }
        run.exitMs = stopping.elapsed();
        if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
            fail(run, QStringLiteral("exit status %1, code %2; output:\n%3")
                          .arg(m_process.exitStatus())
                          .arg(m_process.exitCode())
                          .arg(QString::fromLocal8Bit(m_process.readAll()).right(4000)));
    }

private:
    void watchOnce(ClientRun &run)
    {
        run.peakKiB = qMax(run.peakKiB, statusKiB(pid(), "VmHWM"));
        if (m_window == XCB_WINDOW_NONE)
            return;
        m_desktop.pollPing();
        m_desktop.ping(m_window);
        run.longestPingMs = m_desktop.longestPingMs();
        const QRect screen = m_desktop.screenRect();
        for (xcb_window_t w : m_desktop.windowsOf(pid())) {
            const QRect r = m_desktop.geometry(w);
            const bool grown = w == m_window && (r.width() > run.formSize.width() || r.height() > run.formSize.height());
            if ((!r.isEmpty() && !screen.contains(r)) || grown) {
                const QString text = QStringLiteral("window 0x%1 at %2,%3 %4x%5")
                                         .arg(w, 0, 16)
                                         .arg(r.x())
                                         .arg(r.y())
                                         .arg(r.width())
                                         .arg(r.height());
                if (!run.offScreen.contains(text))
                    run.offScreen.append(text);
            }
        }
    }

    static bool fail(ClientRun &run, const QString &why)
    {
        if (run.failure.isEmpty())
            run.failure = why;
        return false;
    }

    ClientDesktop &m_desktop;
    QString m_home;
    QProcess m_process;
    xcb_window_t m_window = XCB_WINDOW_NONE;
};

bool textChannelConnected(const ReceiverSimulator &sim)
{
    return !sim.records(QStringLiteral("text"), QStringLiteral("connect")).isEmpty();
}

} // namespace

Q_DECLARE_METATYPE(Row)

class HostileAppTest : public QObject
{
    Q_OBJECT

    // The drive: clicks until the receiver has seen what each step causes.
    static bool drive(ClientUnderTest &client, ClientDesktop &desktop, const ReceiverSimulator &sim, Drive how,
                      ClientRun &run)
    {
        if (how == Drive::Scan)
            return client.watchUntil(run, StepLimitMs, [&] {
                return !sim.records(QStringLiteral("discovery"), QStringLiteral("probe")).isEmpty();
            });
        // The row appears with the first answered probe; a click before it
        // falls on the empty list and is repeated.
        int clicks = 0;
        const bool connected = client.watchUntil(run, StepLimitMs, [&] {
            if (textChannelConnected(sim))
                return true;
            if (clicks++ % 20 == 0)
                desktop.click(client.inWindow(ConnectButton));
            return false;
        });
        if (!connected) {
            run.failure = QStringLiteral("no connection after clicking Connect");
            return false;
        }
        // The connected page is up once the heartbeat runs.
        if (!client.watchUntil(run, StepLimitMs,
                               [&] { return !sim.records(QStringLiteral("heartbeat"), QStringLiteral("request")).isEmpty(); })) {
            run.failure = QStringLiteral("no heartbeat after the connection");
            return false;
        }
        if (how == Drive::Cast) {
            if (!client.watchUntil(run, StepLimitMs, [&] { return !sim.requests(QStringLiteral("SETUP")).isEmpty(); })) {
                run.failure = QStringLiteral("the receiver's start command started no cast");
                return false;
            }
            return true;
        }
        if (how != Drive::Preview)
            return true;
        int steps = 0;
        const bool previewing = client.watchUntil(run, StepLimitMs, [&] {
            if (!sim.records(QStringLiteral("discovery"), QStringLiteral("capture-request")).isEmpty())
                return true;
            // Menu button, then its entry half a second later.
            const int step = steps++ % 40;
            if (step == 0)
                desktop.click(client.inWindow(MenuButton));
            else if (step == 10)
                desktop.click(client.inWindow(TvMirrorEntry));
            return false;
        });
        if (!previewing)
            run.failure = QStringLiteral("no preview after the TV mirror entry");
        return previewing;
    }

private slots:
    void initTestCase() { CASTWELL_REQUIRE_ISOLATED_NETWORK(); }

    void clientHoldsOutAgainstTheReceiver_data()
    {
        QTest::addColumn<Row>("row");
        // The long name is a realistic one without spaces, and one far past
        // what a reply may carry once it is cut.
        const QString longName = QStringLiteral("Conference-Room-Panel-4K-Building-B-Floor-3-West");
        const QString hugeName = QString(313, QLatin1Char('W'));
        const QStringList castAfterTwoBeats{"--heartbeat-command", "768", "--heartbeat-command-after", "2"};

        QTest::newRow("normal receiver, cast") << Row{castAfterTwoBeats, Drive::Cast, 6000};
        QTest::newRow("normal receiver, preview") << Row{{"--preview", "1280x720"}, Drive::Preview, 6000};
        QTest::newRow("preview picture declaring 8000x8000")
            << Row{{"--preview-declared", "8000x8000"}, Drive::Preview, 15000};
        QTest::newRow("preview picture declaring 16000x16000")
            << Row{{"--preview-declared", "16000x16000"}, Drive::Preview, 10000};
        QTest::newRow("discovery replies with fresh 60000-character names")
            << Row{{"--name-flood", "60000"}, Drive::Scan, 30000 + GrowthSettleMs, true};
        QTest::newRow("49-character name, cast")
            << Row{QStringList{"--receiver-name", longName} + castAfterTwoBeats, Drive::Cast, 4000};
        QTest::newRow("313-character name, cast")
            << Row{QStringList{"--receiver-name", hugeName} + castAfterTwoBeats, Drive::Cast, 4000};
        QTest::newRow("heartbeat start and stop commands alternating")
            << Row{{"--heartbeat-flip", "1000"}, Drive::Connect, 10000};
        QTest::newRow("heartbeat header lines without colon")
            << Row{{"--heartbeat-junk-lines", "100000"}, Drive::Connect, 10000};
        // The stream floods only while the session's real replies are late.
        QTest::newRow("stream of CSeq 0 replies, real replies late")
            << Row{QStringList{"--fault", "cseq-zero-stream", "--fault", "late"} + castAfterTwoBeats, Drive::Cast, 10000};
    }

    void clientHoldsOutAgainstTheReceiver()
    {
        QFETCH(Row, row);
        CASTWELL_REQUIRE_ISOLATED_NETWORK();
        ClientDesktop desktop;
        QVERIFY(desktop.isValid());
        QCOMPARE(desktop.screenRect().size(), QSize(1920, 1080));

        QStringList simArgs = row.simulatorArgs;
        if (!simArgs.contains(QStringLiteral("--receiver-name")))
            simArgs << QStringLiteral("--receiver-name") << QStringLiteral("Living Room");
        ReceiverSimulator sim(testenv::lab::rxAddress().toString());
        sim.setInReceiverNamespace(true);
        QVERIFY2(sim.start(simArgs), qPrintable(sim.output()));

        QTemporaryDir home;
        QVERIFY(home.isValid());
        ClientRun run;
        ClientUnderTest client(desktop, home.path());
        if (client.start(run) && drive(client, desktop, sim, row.drive, run)) {
            const qint64 logBefore = logBytes(home.path());
            QElapsedTimer fault;
            fault.start();
            qint64 settledKiB = 0;
            if (row.boundedGrowth) {
                client.watchFor(run, GrowthSettleMs);
                settledKiB = statusKiB(client.pid(), "VmRSS");
            }
            client.watchFor(run, row.faultMs - int(fault.elapsed()));
            if (row.boundedGrowth)
                run.growthKiB = statusKiB(client.pid(), "VmRSS") - settledKiB;
            run.logBytesPerMinute = (logBytes(home.path()) - logBefore) * 60000 / qMax<qint64>(1, fault.elapsed());
            client.terminate(run);
        }
        qInfo("peak %lld KiB, growth %lld KiB, longest ping %lld ms, log %lld bytes/min, exit %lld ms after SIGTERM",
              run.peakKiB, run.growthKiB, run.longestPingMs, run.logBytesPerMinute, run.exitMs);

        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure + QStringLiteral("\nsimulator:\n") + sim.output()));
        QVERIFY2(run.exitMs <= ExitBoundMs,
                 qPrintable(QStringLiteral("exit %1 ms after SIGTERM, bound %2").arg(run.exitMs).arg(ExitBoundMs)));
        QVERIFY2(run.longestPingMs <= GuiHeldBoundMs, qPrintable(QStringLiteral("GUI thread held %1 ms, bound %2")
                                                                     .arg(run.longestPingMs)
                                                                     .arg(GuiHeldBoundMs)));
        QVERIFY2(run.offScreen.isEmpty(), qPrintable(QStringLiteral("form %1x%2; outside the screen or grown: %3")
                                                         .arg(run.formSize.width())
                                                         .arg(run.formSize.height())
                                                         .arg(run.offScreen.join(QStringLiteral("; ")))));
        QVERIFY2(run.peakKiB > 0 && run.peakKiB < PeakMemoryKiB,
                 qPrintable(QStringLiteral("peak memory %1 KiB").arg(run.peakKiB)));
        QVERIFY2(!GrowthMeasured || run.growthKiB <= GrowthKiB, qPrintable(QStringLiteral("memory grew %1 KiB").arg(run.growthKiB)));
        QVERIFY2(run.logBytesPerMinute <= LogBytesPerMinute,
                 qPrintable(QStringLiteral("log written at %1 bytes a minute").arg(run.logBytesPerMinute)));
    }
};

QTEST_GUILESS_MAIN(HostileAppTest)
#include "tst_hostile_app.moc"
