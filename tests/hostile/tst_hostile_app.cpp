// The real BrivanoClient on an X screen against a receiver, or an update
// service, with one fault per row, driven by clicks as a user would drive it:
// whatever the peer sends, the client's GUI thread keeps answering, its
// windows stay on the screen and at their size, its memory and its log stay
// bounded, and it ends promptly on SIGTERM.
#include "ClientDesktop.h"
#include "LabEnvironment.h"
#include "NetworkGuard.h"
#include "ReceiverSimulator.h"
#include "ShownText.h"
#include "TestEnvironment.h"
#include "UpdateServiceThread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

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
    // Presses the row of a receiver that asks for a password, then the
    // password dialog's Connect: the fault runs while the check waits.
    PasswordCheck,
};

struct Row {
    QStringList simulatorArgs;
    Drive drive = Drive::Scan;
    // How long the fault runs once the drive is done; then SIGTERM.
    int faultMs = 8000;
    // Memory growth over the fault is bounded too (a flood that must not
    // grow the client), judged from a few seconds into it.
    bool boundedGrowth = false;
    // Halfway through the fault, the preview is closed with its close
    // button, and how long it takes is bounded.
    bool closePreview = false;
    // PasswordCheck: the dialog's close is pressed this long into the check
    // and must take the dialog away at once; 0 leaves it to the SIGTERM.
    int closeDialogAfterMs = 0;
    // Connect: each time the receiver drops the connection, Connect is
    // pressed again, so everything a connection brings comes again.
    bool reconnect = false;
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
// From the click on the preview's close button until the preview window is
// gone and the main window back; a stop that waited for a decode would take
// seconds.
constexpr int ClosePreviewBoundMs = 1000 * TimeFactor;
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
// The preview's close button, from the top right of its window: the last
// 40-pixel button of the 40-pixel title bar.
const QPoint PreviewCloseFromTopRight(-31, 20);
// In the password dialog (600x404 at 1920x1080): its Connect and its close.
const QPoint DialogConnectButton(300, 328);
const QPoint DialogCloseButton(564, 36);
// A pressed close takes the dialog away within this, from the press.
constexpr int DialogCloseBoundMs = 1000 * TimeFactor;
// How often the reconnecting rows read the receiver's record, and how long
// after a drop they press Connect (the client is back on the list by then).
constexpr int ReconnectCheckMs = 500;
constexpr int ReconnectDelayMs = 700;
constexpr int ReconnectRetryMs = 4000;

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
    qint64 closePreviewMs = -1;
    qint64 dialogCloseMs = -1;
    int reconnects = 0;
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
    // A window of the client's besides the main one (a dialog), or none.
    xcb_window_t otherWindow()
    {
        for (xcb_window_t w : m_desktop.windowsOf(pid())) {
            if (w != m_window)
                return w;
        }
        return XCB_WINDOW_NONE;
    }
    QPoint inOtherWindow(xcb_window_t w, const QPoint &p) { return m_desktop.geometry(w).topLeft() + p; }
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

    // Clicks the preview window's close button, then the time until that
    // window is gone and the main window is shown again.
    void closePreview(ClientRun &run)
    {
        const QList<xcb_window_t> shown = m_desktop.windowsOf(pid());
        if (shown.size() != 1 || shown.constFirst() == m_window) {
            fail(run, QStringLiteral("no preview window alone on the screen to close"));
            return;
        }
        const xcb_window_t preview = shown.constFirst();
        const QRect frame = m_desktop.geometry(preview);
        m_desktop.click(QPoint(frame.right(), frame.top()) + PreviewCloseFromTopRight);
        QElapsedTimer closing;
        closing.start();
        const bool closed = watchUntil(run, StepLimitMs, [&] {
            const QList<xcb_window_t> now = m_desktop.windowsOf(pid());
            return !now.contains(preview) && now.contains(m_window);
        });
        if (!closed) {
            fail(run, QStringLiteral("the preview did not close"));
            return;
        }
        run.closePreviewMs = closing.elapsed();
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

int passwordChecks(const ReceiverSimulator &sim)
{
    int count = 0;
    for (const QJsonObject &m : sim.records(QStringLiteral("text"), QStringLiteral("message")))
        count += m.value(QStringLiteral("command")).toString() == QLatin1String("CHECKPASSWORD");
    return count;
}

} // namespace

namespace {

// One fault of the update service the client asks at its start.
struct UpdateRow {
    // The offer's text as the service writes it, percent-encoded on the
    // wire; FIFO and PICTURE stand for a FIFO and a red picture in the
    // client's home. The dialog must show it as it stands.
    QString text;
    // Content-Length the installer's host announces; 0: the offer is left
    // open and nothing is downloaded.
    qint64 installerAnnounced = 0;
    // How long the fault runs once the dialog is up (and the download asked
    // for); then SIGTERM.
    int faultMs = 5000;
};

const QString UpdatePath = QStringLiteral("/app_update.php");
const QString InstallerPath = QStringLiteral("/PinewickSender.exe");
// The offer's dialog on the 1920x1080 screen, and points in it: in its text
// box, and on its Upgrade button.
const QSize UpdateDialogSize(480, 360);
const QPoint UpdateText(240, 160);
const QPoint UpgradeButton(128, 339);

QByteArray updateOffer(const QString &text, const QUrl &installer)
{
    const QJsonObject offer{{QStringLiteral("code"), 0},
                            {QStringLiteral("needUpdate"), true},
                            {QStringLiteral("versionCode"), QStringLiteral("51")},
                            {QStringLiteral("updateInfo"), QString::fromLatin1(QUrl::toPercentEncoding(text))},
                            {QStringLiteral("packageUrl"), installer.toString()},
                            {QStringLiteral("md5Code"), QString(32, QLatin1Char('0'))}};
    return QJsonDocument(offer).toJson(QJsonDocument::Compact);
}

// Points the client of home at the service, over plain http as a test setup
// may.
void useUpdateService(const QString &home, const QUrl &service)
{
    QSettings settings(home + QStringLiteral("/.local/share/BrivanoClient/settings.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Update/ServiceUrl"), service.toString());
    settings.setValue(QStringLiteral("Update/AppKey"), QStringLiteral("k3Y9aB7cD5eF1gH2iJ4kL6mN8oP0qR2s"));
    settings.setValue(QStringLiteral("Update/AllowPlainHttp"), true);
}

// Whether a process holds the FIFO open for reading (or waits to): only then
// does a writer's non-blocking open succeed.
bool fifoHasReader(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files);
}

} // namespace

Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(UpdateRow)

class HostileAppTest : public QObject
{
    Q_OBJECT

    // The row's Connect opens the password dialog; the dialog's Connect
    // submits what was typed (nothing), and the receiver sees the check.
    static bool drivePasswordCheck(ClientUnderTest &client, ClientDesktop &desktop, const ReceiverSimulator &sim,
                                   ClientRun &run)
    {
        int clicks = 0;
        if (!client.watchUntil(run, StepLimitMs, [&] {
                if (client.otherWindow() != XCB_WINDOW_NONE)
                    return true;
                if (clicks++ % 20 == 0)
                    desktop.click(client.inWindow(ConnectButton));
                return false;
            })) {
            run.failure = QStringLiteral("no password dialog after clicking Connect");
            return false;
        }
        clicks = 0;
        if (!client.watchUntil(run, StepLimitMs, [&] {
                if (clicks % 10 == 0 && passwordChecks(sim) > 0)
                    return true;
                const xcb_window_t dialog = client.otherWindow();
                if (clicks++ % 20 == 0 && dialog != XCB_WINDOW_NONE)
                    desktop.click(client.inOtherWindow(dialog, DialogConnectButton));
                return false;
            })) {
            run.failure = QStringLiteral("no password check after clicking the dialog's Connect");
            return false;
        }
        return true;
    }

    // Presses the dialog's close and times it until the dialog is gone.
    static void closeDialog(ClientUnderTest &client, ClientDesktop &desktop, ClientRun &run)
    {
        const xcb_window_t dialog = client.otherWindow();
        if (dialog == XCB_WINDOW_NONE) {
            run.failure = QStringLiteral("the password dialog went before its close was pressed");
            return;
        }
        desktop.click(client.inOtherWindow(dialog, DialogCloseButton));
        QElapsedTimer closing;
        closing.start();
        if (client.watchUntil(run, DialogCloseBoundMs + 10000, [&] { return client.otherWindow() == XCB_WINDOW_NONE; }))
            run.dialogCloseMs = closing.elapsed();
        else if (run.failure.isEmpty())
            run.failure = QStringLiteral("the password dialog stayed after its close was pressed");
    }

    // Watches for ms, pressing Connect again whenever the receiver has
    // dropped the connection (and again when a press brought none).
    static void reconnectFor(ClientUnderTest &client, ClientDesktop &desktop, const ReceiverSimulator &sim,
                             ClientRun &run, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        qint64 lastCheck = -ReconnectCheckMs;
        qint64 dropSeen = -1;
        qint64 pressed = -1;
        int connectsAtPress = 0;
        int answeredDrops = 0;
        client.watchUntil(run, ms, [&] {
            if (clock.elapsed() - lastCheck < ReconnectCheckMs)
                return false;
            lastCheck = clock.elapsed();
            const int drops = sim.records(QStringLiteral("text"), QStringLiteral("close")).size();
            const int connects = sim.records(QStringLiteral("text"), QStringLiteral("connect")).size();
            const bool pressLost = pressed >= 0 && connects == connectsAtPress
                && clock.elapsed() - pressed > ReconnectRetryMs;
            if (drops > answeredDrops && dropSeen < 0)
                dropSeen = clock.elapsed();
            if ((dropSeen >= 0 && clock.elapsed() - dropSeen >= ReconnectDelayMs) || pressLost) {
                desktop.click(client.inWindow(ConnectButton));
                pressed = clock.elapsed();
                connectsAtPress = connects;
                answeredDrops = drops;
                dropSeen = -1;
                ++run.reconnects;
            }
            return false;
        });
    }

    // The drive: clicks until the receiver has seen what each step causes.
    static bool drive(ClientUnderTest &client, ClientDesktop &desktop, const ReceiverSimulator &sim, Drive how,
                      ClientRun &run)
    {
        if (how == Drive::Scan)
            return client.watchUntil(run, StepLimitMs, [&] {
                return !sim.records(QStringLiteral("discovery"), QStringLiteral("probe")).isEmpty();
            });
        if (how == Drive::PasswordCheck)
            return drivePasswordCheck(client, desktop, sim, run);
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

    // The bounds every row is judged by, whoever the peer.
    static void judge(const ClientRun &run)
    {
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
        // Each scan of a progressive picture costs a pass over its declared
        // area: 10000 scans in 100 KB are about a minute of decoding, 32 are
        // the most let through.
        const QStringList manyScans{"--preview-declared", "4096x4096", "--preview-scans", "10000"};
        const QStringList mostScans{"--preview-declared", "4096x4096", "--preview-scans", "32"};
        QTest::newRow("preview pictures of 10000 scans") << Row{manyScans, Drive::Preview, 10000};
        QTest::newRow("preview pictures of 10000 scans, preview closed")
            << Row{manyScans, Drive::Preview, 10000, false, true};
        QTest::newRow("preview pictures of 32 scans declaring 4096x4096") << Row{mostScans, Drive::Preview, 8000};
        QTest::newRow("preview pictures of 32 scans declaring 4096x4096, preview closed")
            << Row{mostScans, Drive::Preview, 10000, false, true};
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
        // The receiver asks for a password and never answers the check.
        const QStringList silentCheck{"--receiver-name", "Living Room", "--flags", "40", "--password-check", "silent"};
        QTest::newRow("password check never answered, dialog closed during it")
            << Row{silentCheck, Drive::PasswordCheck, 6000, false, false, 1000};
        // The SIGTERM comes three seconds into the check's four-second wait.
        QTest::newRow("password check never answered, SIGTERM during it")
            << Row{silentCheck, Drive::PasswordCheck, 3000};
        // 120 KB of server information at every connection of a receiver
        // that drops each one after two polls.
        const QString bulkyInfo = QStringLiteral("{\"status\":\"normal\",\"ops_ip\":\"\",\"pad\":\"%1\"}")
                                      .arg(QString(120000, QLatin1Char('x')));
        QTest::newRow("120 KB server information, reconnecting")
            << Row{{"--server-info", bulkyInfo, "--password-config", "close:2"}, Drive::Connect, 30000, false, false, 0, true};
        QTest::newRow("name with a right-to-left override, connect")
            << Row{{"--receiver-name", QString::fromUtf8("TV\u202Egnp.exe\u202C Lounge")}, Drive::Connect, 4000};
        QTest::newRow("name of format characters only, connect")
            << Row{{"--receiver-name", QString::fromUtf8("\u202E\u200B\u2060\u2067")}, Drive::Connect, 4000};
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
            if (row.closePreview) {
                client.watchFor(run, row.faultMs / 2);
                client.closePreview(run);
            }
            if (row.closeDialogAfterMs > 0) {
                client.watchFor(run, row.closeDialogAfterMs);
                closeDialog(client, desktop, run);
            }
            if (row.reconnect)
                reconnectFor(client, desktop, sim, run, row.faultMs - int(fault.elapsed()));
            client.watchFor(run, row.faultMs - int(fault.elapsed()));
            if (row.boundedGrowth)
                run.growthKiB = statusKiB(client.pid(), "VmRSS") - settledKiB;
            run.logBytesPerMinute = (logBytes(home.path()) - logBefore) * 60000 / qMax<qint64>(1, fault.elapsed());
            client.terminate(run);
        }
        qInfo("peak %lld KiB, growth %lld KiB, longest ping %lld ms, log %lld bytes/min, exit %lld ms after SIGTERM",
              run.peakKiB, run.growthKiB, run.longestPingMs, run.logBytesPerMinute, run.exitMs);
        if (row.closePreview)
            qInfo("preview closed %lld ms after the click", run.closePreviewMs);
        if (row.closeDialogAfterMs > 0)
            qInfo("password dialog gone %lld ms after its close was pressed", run.dialogCloseMs);
        if (row.reconnect)
            qInfo("%d reconnections", run.reconnects);

        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure + QStringLiteral("\nsimulator:\n") + sim.output()));
        QVERIFY2(!row.closePreview || run.closePreviewMs <= ClosePreviewBoundMs,
                 qPrintable(QStringLiteral("preview closed %1 ms after the click, bound %2")
                                .arg(run.closePreviewMs)
                                .arg(ClosePreviewBoundMs)));
        QVERIFY2(row.closeDialogAfterMs == 0 || (run.dialogCloseMs >= 0 && run.dialogCloseMs <= DialogCloseBoundMs),
                 qPrintable(QStringLiteral("password dialog gone %1 ms after its close, bound %2")
                                .arg(run.dialogCloseMs)
                                .arg(DialogCloseBoundMs)));
        // A flood row that reconnected too seldom would judge nothing.
        QVERIFY2(!row.reconnect || run.reconnects >= 4, qPrintable(QStringLiteral("%1 reconnections").arg(run.reconnects)));
        judge(run);
    }

    void clientShowsTheUpdateServiceSafely_data()
    {
        QTest::addColumn<UpdateRow>("row");
        const qint64 tenGB = qint64(10) * 1000 * 1000 * 1000;
        // Read as rich text, the first would hang on the FIFO and paint the
        // picture, the second read until memory ran out, the third lay out
        // for hours.
        QTest::newRow("update text naming a FIFO and a local picture")
            << UpdateRow{QStringLiteral("New casting<img src=\"file://FIFO\">"
                                        "<img src=\"file://PICTURE\" width=\"400\" height=\"200\">")};
        QTest::newRow("update text naming /dev/zero") << UpdateRow{QStringLiteral("<img src=\"file:///dev/zero\">Faster")};
        QTest::newRow("update text of 40 nested tables")
            << UpdateRow{QStringLiteral("<table><tr><td>").repeated(40) + QStringLiteral("x")
                         + QStringLiteral("</td></tr></table>").repeated(40)};
        // Refused from the HEAD: nothing fetched, nothing left in Downloads.
        QTest::newRow("installer whose HEAD names 10 GB") << UpdateRow{QStringLiteral("Faster casting"), tenGB};
    }

    void clientShowsTheUpdateServiceSafely()
    {
        QFETCH(UpdateRow, row);
        CASTWELL_REQUIRE_ISOLATED_NETWORK();
        ClientDesktop desktop;
        QVERIFY(desktop.isValid());
        QCOMPARE(desktop.screenRect().size(), QSize(1920, 1080));
        ShownText shown;
        QVERIFY(shown.isValid());

        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString fifo = home.filePath(QStringLiteral("notes.fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString picture = home.filePath(QStringLiteral("red.png"));
        QImage red(400, 200, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(picture));
        const QString text = QString(row.text)
                                 .replace(QLatin1String("FIFO"), fifo)
                                 .replace(QLatin1String("PICTURE"), picture);
        const QString downloads = home.filePath(QStringLiteral("Downloads"));

        UpdateServiceThread service(testenv::uniqueLoopbackAddress());
        QVERIFY(service.isListening());
        FakeUpdateService::Resource offer;
        offer.body = updateOffer(text, service.url(InstallerPath));
        offer.contentType = "application/json";
        service.setResource(UpdatePath, offer);
        // A fetch would write this much before the host closes, far short
        // of what it announced.
        FakeUpdateService::Resource installer;
        installer.body = QByteArray(2 * 1024 * 1024, 'i');
        installer.announcedLength = row.installerAnnounced;
        service.setResource(InstallerPath, installer);
        useUpdateService(home.path(), service.url(QString()));

        ClientRun run;
        ClientUnderTest client(desktop, home.path());
        bool fifoOpened = false;
        const auto watchFifo = [&] {
            fifoOpened = fifoOpened || fifoHasReader(fifo);
            return false;
        };
        int redPixels = -1;
        QString selected;
        QStringList downloadedBeforeExit;
        if (client.start(run)) {
            xcb_window_t dialog = XCB_WINDOW_NONE;
            const bool offered = client.watchUntil(run, StepLimitMs, [&] {
                watchFifo();
                for (xcb_window_t w : desktop.windowsOf(client.pid())) {
                    if (desktop.geometry(w).size() == UpdateDialogSize)
                        dialog = w;
                }
                return dialog != XCB_WINDOW_NONE;
            });
            if (offered) {
                // Painted by then, and read before a selection colours it.
                client.watchUntil(run, 500, watchFifo);
                const QPoint origin = desktop.geometry(dialog).topLeft();
                redPixels = shown.redPixels(dialog);
                // Selected as a user would to copy it.
                desktop.click(origin + UpdateText);
                shown.selectAll();
                selected = shown.primarySelection(GuiHeldBoundMs);
                if (row.installerAnnounced > 0) {
                    desktop.click(origin + UpgradeButton);
                    if (!client.watchUntil(run, StepLimitMs, [&] { return !service.requestsFor("HEAD").isEmpty(); }))
                        run.failure = QStringLiteral("no download asked for after clicking Upgrade");
                }
                const qint64 logBefore = logBytes(home.path());
                QElapsedTimer fault;
                fault.start();
                client.watchUntil(run, row.faultMs, watchFifo);
                run.logBytesPerMinute = (logBytes(home.path()) - logBefore) * 60000 / qMax<qint64>(1, fault.elapsed());
                downloadedBeforeExit = filesIn(downloads);
                client.terminate(run);
            } else if (run.failure.isEmpty()) {
                run.failure = QStringLiteral("no update dialog came up");
            }
        }
        qInfo("peak %lld KiB, longest ping %lld ms, log %lld bytes/min, exit %lld ms after SIGTERM, %d red pixels",
              run.peakKiB, run.longestPingMs, run.logBytesPerMinute, run.exitMs, redPixels);

        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
        QVERIFY2(!fifoOpened, "the client opened the FIFO its update text names");
        QVERIFY2(redPixels == 0, qPrintable(QStringLiteral("%1 red pixels in the dialog").arg(redPixels)));
        QCOMPARE(selected, text);
        if (row.installerAnnounced > 0)
            QCOMPARE(service.requestsFor("GET").size(), 0);
        QCOMPARE(downloadedBeforeExit, QStringList());
        QCOMPARE(filesIn(downloads), QStringList());
        judge(run);
    }
};

QTEST_GUILESS_MAIN(HostileAppTest)
#include "tst_hostile_app.moc"
