// The desktop misbehaving under a Wayland cast (a headless GNOME session,
// run-test.sh's "wayland" flag), the engine casting to the simulated
// receiver: a restore token the portal cannot take still gives a cast,
// through the dialog; the session manager restarting pauses the stream and
// the pictures come again; the desktop ending the share in any of its ways
// ends the cast with the capture failure event and sends no picture after
// it; the portal ending while its dialog waits ends the cast at once.
// Last, a monitor change, which also ends the test's own view of the screen.
#include "ColourWindow.h"
#include "DebugOutputDestination.h"
#include "EngineCaster.h"
#include "LogCapture.h"
#include "LogHub.h"
#include "PortalRequest.h"
#include "PortalScreenCast.h"
#include "ReceiverSimulator.h"
#include "Settings.h"
#include "ShareDialogDriver.h"
#include "ShareEndCheck.h"
#include "TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>

namespace {

const int StopMs = 1000 * testenv::TimeFactor;
// The session manager is away this long, as a restart that takes a while.
const int SessionManagerAwayMs = 3000;
// How long the stream may take to notice the session manager is gone.
const int PauseSettleMs = 1000;

const QString PortalService = PortalRequest::Service;
const QString BackendService = QStringLiteral("org.freedesktop.impl.portal.desktop.gnome");
const QString SessionPrefix = QStringLiteral("/org/freedesktop/portal/desktop/session/");

// The band across the middle changes colour while the window is animated;
// the quadrant point does not.
const QPoint BandPoint(960, 540);
const QPoint QuadrantPoint(480, 270);

// The process id that owns a bus name now; 0 when none does.
uint busNameProcess(const QString &name)
{
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(name);
    return pid.isValid() ? pid.value() : 0;
}

// The process id the session fixture started a daemon with; 0 when unknown.
qint64 daemonProcess(const QString &name)
{
    QFile list(qEnvironmentVariable("CASTWELL_WAYLAND_DAEMONS"));
    if (!list.open(QIODevice::ReadOnly))
        return 0;
    qint64 pid = 0;
    for (const QByteArray &line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2 && fields[0] == name.toLatin1())
            pid = fields[1].toLongLong();
    }
    return pid;
}

bool endProcess(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), SIGTERM) == 0;
}

bool processGone(qint64 pid)
{
    return ReceiverSimulator::waitUntil([pid] { return ::kill(pid_t(pid), 0) != 0; }, 5000);
}

// Our own portal sessions as the backend holds them (the engine shares this
// process's bus connection, so they sit under its name).
QStringList backendSessions()
{
    const QString parent = SessionPrefix + PortalRequest::senderElement(QDBusConnection::sessionBus());
    QDBusMessage call = QDBusMessage::createMethodCall(BackendService, parent,
                                                       QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                       QStringLiteral("Introspect"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    QStringList paths;
    const QRegularExpression node(QStringLiteral("<node name=\"([A-Za-z0-9_]+)\""));
    auto it = node.globalMatch(reply.arguments().value(0).toString());
    while (it.hasNext())
        paths << parent + QLatin1Char('/') + it.next().captured(1);
    return paths;
}

// The compositor's layout, through GLib's command line client: the
// configuration's serial, the first monitor's connector and its first mode
// (the headless monitor has one).
bool currentLayout(uint *serial, QString *connector, QString *mode)
{
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                 QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("--object-path"),
                 QStringLiteral("/org/gnome/Mutter/DisplayConfig"), QStringLiteral("--method"),
                 QStringLiteral("org.gnome.Mutter.DisplayConfig.GetCurrentState")});
    if (!gdbus.waitForFinished(10000) || gdbus.exitCode() != 0)
        return false;
    const QString state = QString::fromUtf8(gdbus.readAllStandardOutput());
    const QRegularExpressionMatch s = QRegularExpression(QStringLiteral("^\\(uint32 (\\d+),")).match(state);
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("\\[\\(\\('([^']+)'[^\\[]*\\[\\('([^']+)'")).match(state);
    if (!s.hasMatch() || !m.hasMatch())
        return false;
    *serial = s.captured(1).toUInt();
    *connector = m.captured(1);
    *mode = m.captured(2);
    return true;
}

// Lays the one monitor out again with a transform (0 upright, 1 turned by
// 90 degrees), for this session only.
bool applyTransform(int transform)
{
    uint serial = 0;
    QString connector;
    QString mode;
    if (!currentLayout(&serial, &connector, &mode))
        return false;
    const QString monitors = QStringLiteral("[(0, 0, 1.0, uint32 %1, true, [('%2', '%3', @a{sv} {})])]")
                                 .arg(transform)
                                 .arg(connector, mode);
    return QProcess::execute(QStringLiteral("gdbus"),
                             {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                              QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("--object-path"),
                              QStringLiteral("/org/gnome/Mutter/DisplayConfig"), QStringLiteral("--method"),
                              QStringLiteral("org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig"),
                              QString::number(serial), QStringLiteral("1"), monitors, QStringLiteral("{}")})
        == 0;
}

} // namespace

class TestWaylandShare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void badRestoreTokenStillCasts_data();
    void badRestoreTokenStillCasts();
    void sessionManagerRestartRecovers();
    void desktopEndingTheShareEndsTheCast_data();
    void desktopEndingTheShareEndsTheCast();
    void portalEndingWhileTheDialogWaitsEndsTheCast();
    void monitorChangeEndsTheCast();

private:
    // The band colours of the pictures the receiver decoded after mono.
    QList<QRgb> bandColoursAfter(double mono) const;
    bool waitForPicturesAfter(double mono, int count);
    // Casts with the remembered approval (no dialog), or with receiver input
    // through the remote desktop dialog (which GNOME 43 asks every time),
    // until the receiver has pictures of the animated window.
    bool startCast(EngineCaster &cast, QString *why, bool withInput = false);
    quint32 castNode() const;

    ShareDialogDriver m_user;
    ColourWindow m_window;
    ReceiverSimulator m_receiver;
    QSharedPointer<LogCapture> m_log;
    // The session manager this test started in place of the fixture's.
    QProcess m_sessionManager;
};

void TestWaylandShare::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
    m_log = LogCapture::install();
    QsLogging::LogHub::instance().setLoggingLevel(QsLogging::InfoLevel);
    QString why;
    QVERIFY2(m_user.start(&why), qPrintable(why));
    QVERIFY(m_user.mutter().movePointer(QPointF(100, 100)));
    // A screen cast alone, whose approval the portal remembers.
    setTouchEnable(0);
    QVERIFY2(m_receiver.start({QStringLiteral("--sample-points"),
                               ReceiverSimulator::samplePoints({BandPoint, QuadrantPoint})}),
             qPrintable(m_receiver.output()));
}

void TestWaylandShare::cleanupTestCase()
{
    if (m_sessionManager.state() != QProcess::NotRunning) {
        m_sessionManager.terminate();
        if (!m_sessionManager.waitForFinished(3000))
            m_sessionManager.kill();
        m_sessionManager.waitForFinished(1000);
    }
}

QList<QRgb> TestWaylandShare::bandColoursAfter(double mono) const
{
    QList<QRgb> colours;
    for (const QJsonObject &p : m_receiver.picturesAfter(mono))
        colours << p.value(QStringLiteral("rgb")).toArray().at(0).toString().toUInt(nullptr, 16);
    return colours;
}

bool TestWaylandShare::waitForPicturesAfter(double mono, int count)
{
    return ReceiverSimulator::waitUntil([&] { return m_receiver.picturesAfter(mono).size() >= count; },
                                        ShareDialogDriver::AppearMs);
}

bool TestWaylandShare::startCast(EngineCaster &cast, QString *why, bool withInput)
{
    if (!withInput && getScreenCastRestoreToken().isEmpty()) {
        *why = QStringLiteral("needs the approval of an earlier cast");
        return false;
    }
    m_log->clear();
    setTouchEnable(withInput ? 1 : 0);
    const double started = EventRecorder::monotonicNowMs();
    cast.engine.KSStartStreaming();
    if (withInput) {
        m_window.hide();
        if (!m_user.shareWithInteraction(why))
            return false;
    }
    if (!ReceiverSimulator::waitUntil([&] { return cast.events.codes().contains(STREAM_CONNECTED); },
                                      withInput ? ShareDialogDriver::AppearMs : 15000)) {
        *why = QStringLiteral("not connected without a dialog");
        return false;
    }
    m_window.showFullScreen();
    m_window.setAnimated(true);
    if (!waitForPicturesAfter(started, 5)) {
        *why = QStringLiteral("no pictures");
        return false;
    }
    return true;
}

quint32 TestWaylandShare::castNode() const
{
    const QRegularExpression first(QStringLiteral("Screen cast portal: started.* first (\\d+) "));
    for (const QString &line : m_log->matching(QStringLiteral("Screen cast portal: started"))) {
        const QRegularExpressionMatch m = first.match(line);
        if (m.hasMatch())
            return m.captured(1).toUInt();
    }
    return 0;
}

// A token the portal cannot take (not its own kind, or far too long) is
// forgotten and the cast asks the user instead of failing; the new approval
// replaces it. The first row also makes the approval the later tests use.
void TestWaylandShare::badRestoreTokenStillCasts_data()
{
    QTest::addColumn<QString>("token");
    QTest::newRow("garbage") << QStringLiteral("not-a-token-%%-\u00e9");
    QTest::newRow("100 KB") << QString(100 * 1024, QLatin1Char('a'));
}

void TestWaylandShare::badRestoreTokenStillCasts()
{
    QFETCH(QString, token);
    m_window.hide();
    setScreenCastRestoreToken(token);
    QCOMPARE(getScreenCastRestoreToken(), token);
    EngineCaster cast(m_receiver.bindAddress());
    const double started = EventRecorder::monotonicNowMs();
    cast.engine.KSStartStreaming();
    QString why;
    QVERIFY2(m_user.share(&why), qPrintable(why));
    QVERIFY2(ReceiverSimulator::waitUntil([&] { return cast.events.codes().contains(STREAM_CONNECTED); },
                                          ShareDialogDriver::AppearMs),
             qPrintable(QStringLiteral("events %1").arg(cast.events.codes().size())));
    QVERIFY(!cast.events.codes().contains(STREAM_CAPTURE_FAILED));
    m_window.showFullScreen();
    QVERIFY(waitForPicturesAfter(started, 1));
    const QString replaced = getScreenCastRestoreToken();
    QVERIFY(!replaced.isEmpty());
    QVERIFY(replaced != token);
    QVERIFY(replaced.size() <= PortalScreenCast::MaxRestoreTokenChars);
    QVERIFY(cast.timedStop() < StopMs);
    QCOMPARE(cast.events.codes(), (QList<int>{STREAM_CONNECTED, STREAM_STOPPED}));
}

// WirePlumber ending and coming back: the stream pauses on the way, which is
// not the end; the pictures change again and the cast goes on.
void TestWaylandShare::sessionManagerRestartRecovers()
{
    const qint64 pid = daemonProcess(QStringLiteral("wireplumber"));
    QVERIFY2(pid > 0, "the fixture's WirePlumber is not known");
    EngineCaster cast(m_receiver.bindAddress());
    QString why;
    QVERIFY2(startCast(cast, &why), qPrintable(why));

    QVERIFY(endProcess(pid));
    QVERIFY(processGone(pid));
    const double gone = EventRecorder::monotonicNowMs();
    QTest::qWait(SessionManagerAwayMs);
    // Meanwhile the stream was paused: the last picture only, repeated.
    const QList<QRgb> away = bandColoursAfter(gone + PauseSettleMs);
    QVERIFY2(QSet<QRgb>(away.begin(), away.end()).size() <= 1,
             qPrintable(QStringLiteral("%1 pictures while away").arg(away.size())));
    m_sessionManager.setProcessChannelMode(QProcess::MergedChannels);
    m_sessionManager.start(QStringLiteral("wireplumber"), QStringList());
    QVERIFY(m_sessionManager.waitForStarted(5000));
    const double back = EventRecorder::monotonicNowMs();

    // The band changes colour from picture to picture once frames flow again;
    // a paused stream would only repeat the last one.
    const bool moving = ReceiverSimulator::waitUntil(
        [&] {
            const QList<QRgb> colours = bandColoursAfter(back);
            return QSet<QRgb>(colours.begin(), colours.end()).size() >= 2;
        },
        ShareDialogDriver::AppearMs);
    QVERIFY2(moving, qPrintable(QStringLiteral("%1 pictures after the restart, event codes %2")
                                    .arg(m_receiver.picturesAfter(back).size())
                                    .arg(cast.events.codes().size())));
    qInfo() << "pictures change again" << qint64(EventRecorder::monotonicNowMs() - back)
            << "ms after WirePlumber came back";
    QTest::qWait(sharecheck::QuietMs);
    QCOMPARE(cast.events.codes(), QList<int>{STREAM_CONNECTED});
    QVERIFY(cast.timedStop() < StopMs);
    m_window.setAnimated(false);
}

// Each way the desktop ends a share, while the window keeps changing: the
// cast ends with the event that says so, soon, and the receiver gets no
// picture after it.
void TestWaylandShare::desktopEndingTheShareEndsTheCast_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("withInput");
    QTest::newRow("the backend closes the session") << QStringLiteral("close") << false;
    QTest::newRow("the backend closes the session, input on") << QStringLiteral("close") << true;
    QTest::newRow("the node is removed") << QStringLiteral("node") << false;
    QTest::newRow("the portal ends") << QStringLiteral("portal") << false;
    // The bus starts the portal and its backend again for the next cast.
    QTest::newRow("the portal's backend ends") << QStringLiteral("backend") << false;
}

void TestWaylandShare::desktopEndingTheShareEndsTheCast()
{
    QFETCH(QString, fault);
    QFETCH(bool, withInput);
    EngineCaster cast(m_receiver.bindAddress());
    const double started = EventRecorder::monotonicNowMs();
    QString why;
    QVERIFY2(startCast(cast, &why, withInput), qPrintable(why));

    std::function<bool()> causeFault;
    if (fault == QLatin1String("close")) {
        const QStringList sessions = backendSessions();
        QCOMPARE(sessions.size(), 1);
        causeFault = [session = sessions.front()] {
            QDBusMessage call = QDBusMessage::createMethodCall(
                BackendService, session, QStringLiteral("org.freedesktop.impl.portal.Session"), QStringLiteral("Close"));
            return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
        };
    } else if (fault == QLatin1String("node")) {
        const quint32 node = castNode();
        QVERIFY2(node != 0, "the cast's node is not in the log");
        causeFault = [node] {
            return QProcess::execute(QStringLiteral("pw-cli"), {QStringLiteral("destroy"), QString::number(node)}) == 0;
        };
    } else {
        const uint pid = busNameProcess(fault == QLatin1String("portal") ? PortalService : BackendService);
        QVERIFY(pid != 0);
        causeFault = [pid] { return endProcess(pid); };
    }

    const int teardowns = m_receiver.requests(QStringLiteral("TEARDOWN")).size();
    const double faultAt = EventRecorder::monotonicNowMs();
    QVERIFY(causeFault());
    sharecheck::verifyEnded(cast, m_receiver, started, faultAt, "the fault");
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_receiver.waitForRequests(QStringLiteral("TEARDOWN"), teardowns + 1));
    QVERIFY(cast.timedStop() < StopMs);
    QCOMPARE(cast.events.codes(), (QList<int>{STREAM_CONNECTED, STREAM_CAPTURE_FAILED}));
    const QStringList logged = m_log->matching(QStringLiteral("Capture failed: \"the desktop ended the share"));
    QVERIFY2(!logged.isEmpty(), "no reason in the log");
    qInfo() << logged.front();
    m_window.setAnimated(false);
    setTouchEnable(0);
}

// The portal ending while its dialog waits for the user: the cast ends then,
// not when the dialog's time runs out.
void TestWaylandShare::portalEndingWhileTheDialogWaitsEndsTheCast()
{
    m_window.hide();
    setTouchEnable(0);
    setScreenCastRestoreToken(QString());
    EngineCaster cast(m_receiver.bindAddress());
    cast.engine.KSStartStreaming();
    QVERIFY2(m_user.waitForDialog(), "no dialog");
    const uint pid = busNameProcess(PortalService);
    QVERIFY(pid != 0);
    const double faultAt = EventRecorder::monotonicNowMs();
    QVERIFY(endProcess(pid));
    QVERIFY2(ReceiverSimulator::waitUntil([&] { return cast.events.codes().contains(STREAM_CAPTURE_FAILED); },
                                          ShareDialogDriver::AppearMs),
             "no capture failure event");
    const EventRecorder::Event ended = cast.events.events().last();
    QCOMPARE(ended.data, int(CAPTURE_PORTAL_FAILED));
    const qint64 ms = qint64(ended.monotonicMs - faultAt);
    qInfo() << "capture failure event" << ms << "ms after the portal ended";
    QVERIFY2(ms < sharecheck::EventMs, qPrintable(QString::number(ms)));
    QVERIFY(cast.timedStop() < StopMs);
    QCOMPARE(cast.events.codes(), QList<int>{STREAM_CAPTURE_FAILED});
    QVERIFY(getScreenCastRestoreToken().isEmpty());
    // The portal's backend keeps the ended portal's dialog open, as a person
    // would find it; they close it, and the next case must not answer it in
    // place of its own.
    QVERIFY2(m_user.cancelDialogs(), "the ended portal's dialog stayed");
}

// GNOME 43 ends every monitor's cast when the layout changes (here the
// monitor turned): the cast ends as when the user stops the share. The
// compositor's own cast that the test sees the screen by ends with it, so
// this comes last.
void TestWaylandShare::monitorChangeEndsTheCast()
{
    EngineCaster cast(m_receiver.bindAddress());
    const double started = EventRecorder::monotonicNowMs();
    cast.engine.KSStartStreaming();
    QString why;
    QVERIFY2(m_user.share(&why), qPrintable(why));
    QVERIFY(ReceiverSimulator::waitUntil([&] { return cast.events.codes().contains(STREAM_CONNECTED); },
                                         ShareDialogDriver::AppearMs));
    m_window.showFullScreen();
    m_window.setAnimated(true);
    QVERIFY(waitForPicturesAfter(started, 5));

    const double faultAt = EventRecorder::monotonicNowMs();
    QVERIFY2(applyTransform(1), "the monitor did not turn");
    sharecheck::verifyEnded(cast, m_receiver, started, faultAt, "the monitor turned");
    if (QTest::currentTestFailed())
        return;
    QVERIFY(cast.timedStop() < StopMs);
    m_window.setAnimated(false);
    QVERIFY(applyTransform(0));
}

int main(int argc, char *argv[])
{
    // A full-screen window needs no frame; Qt would draw one itself.
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    QGuiApplication app(argc, argv);
    QsLogging::LogHub::instance().addDestination(QsLogging::DestinationPtr(new QsLogging::DebugOutputDestination));
    TestWaylandShare test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_waylandshare.moc"
