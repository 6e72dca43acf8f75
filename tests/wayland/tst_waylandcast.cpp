// Casting a Wayland desktop (a headless GNOME session, run-test.sh's
// "wayland" flag) to the simulated receiver: the engine asks the desktop
// portal for the screen, and the receiver decodes what the compositor
// shows; a declined dialog ends the cast with the engine's capture failure
// event, the pointer's positions come from the stream to the receiver, the
// approval is remembered so the next cast asks no one, a window cast asks the
// desktop's window picker, the receiver's input reaches a native window, the
// extended screen is a virtual monitor the compositor shows, and Xwayland's
// black root is refused instead of cast.
#include "ColourDistance.h"
#include "ColourWindow.h"
#include "DebugOutputDestination.h"
#include "EngineCaster.h"
#include "InputWindow.h"
#include "LogHub.h"
#include "ReceiverSimulator.h"
#include "ScreenTopology.h"
#include "Settings.h"
#include "ShareDialogDriver.h"
#include "VirtualMonitor.h"
#include "VirtualMonitorStream.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QSize Screen(1920, 1080);
// H.264 keeps flat colours within a few steps; the compositor's blending
// adds a few more.
const int Tolerance = 16;
// The bounds of the event after a declined dialog and of a stop.
const int RefusalEventMs = 2000 * testenv::TimeFactor;
const int StopMs = 1000 * testenv::TimeFactor;

// Points inside the quadrants, away from the middle band and from where
// the pointer is parked.
QList<QPoint> samplePoints()
{
    QList<QPoint> points;
    for (int q = 0; q < 4; ++q) {
        const QPoint centre = ColourWindow::quadrantCentre(q, Screen);
        points << centre + QPoint(60, 60) << centre + QPoint(-200, -120) << centre + QPoint(300, 100);
    }
    return points;
}

} // namespace

class TestWaylandCast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stopWhileTheDialogWaits();
    void declinedDialogEndsTheCast();
    void sharedScreenReachesTheReceiver();
    void rememberedApprovalAsksNoOne();
    void pickedWindowIsAskedFor();
    void receiverInputReachesANativeWindow();
    void extendedScreenIsTheVirtualMonitor();
    void xwaylandRootIsNotCast();

private:
    // Whether the receiver's newest picture shows, at every sample point,
    // what the compositor shows there.
    bool receiverShowsScreen(QString *why);
    bool waitForReceiverToShowScreen(QString *why);
    // Whether the receiver's pointer datagrams come to say the pointer is at p.
    bool waitForReceiverPointerAt(const QPoint &p);

    ShareDialogDriver m_user;
    ColourWindow m_window;
    ReceiverSimulator m_receiver;
};

void TestWaylandCast::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
    QString why;
    QVERIFY2(m_user.start(&why), qPrintable(why));
    QCOMPARE(m_user.truth().streamSize(), Screen);
    QVERIFY(m_user.mutter().movePointer(QPointF(100, 100)));
    // The casts without input take the screen cast alone, whose approval
    // the portal remembers; receiverInputReachesANativeWindow turns it on.
    setTouchEnable(0);
    QVERIFY2(m_receiver.start({QStringLiteral("--sample-points"), ReceiverSimulator::samplePoints(samplePoints())}),
             qPrintable(m_receiver.output()));
    QVERIFY(getScreenCastRestoreToken().isEmpty());
}

bool TestWaylandCast::receiverShowsScreen(QString *why)
{
    const QList<QJsonObject> packets = m_receiver.records(QStringLiteral("video"), QStringLiteral("packet"));
    for (auto it = packets.crbegin(); it != packets.crend(); ++it) {
        if (it->value(QStringLiteral("frames")).toInt() <= 0)
            continue;
        if (it->value(QStringLiteral("width")).toInt() != Screen.width()
            || it->value(QStringLiteral("height")).toInt() != Screen.height()) {
            *why = QStringLiteral("picture of %1x%2").arg(it->value(QStringLiteral("width")).toInt())
                       .arg(it->value(QStringLiteral("height")).toInt());
            return false;
        }
        const QImage screen = m_user.screen();
        const QJsonArray colours = it->value(QStringLiteral("rgb")).toArray();
        const QList<QPoint> points = samplePoints();
        for (int i = 0; i < points.size(); ++i) {
            const QRgb received = colours.at(i).toString().toUInt(nullptr, 16);
            const QRgb shown = screen.pixel(points[i]);
            if (!coloursNear(received, shown, Tolerance)) {
                *why = QStringLiteral("at %1,%2 the receiver has %3, the screen %4")
                           .arg(points[i].x()).arg(points[i].y()).arg(received & 0xffffff, 6, 16, QLatin1Char('0'))
                           .arg(shown & 0xffffff, 6, 16, QLatin1Char('0'));
                return false;
            }
        }
        return true;
    }
    *why = QStringLiteral("no picture decoded");
    return false;
}

bool TestWaylandCast::waitForReceiverToShowScreen(QString *why)
{
    // The last frames of a change may be left out of one stream but not the
    // other: the repaints bring both to what the screen holds.
    return m_window.waitRepainting([&] { return receiverShowsScreen(why); }, ShareDialogDriver::AppearMs);
}

bool TestWaylandCast::waitForReceiverPointerAt(const QPoint &p)
{
    return ReceiverSimulator::waitUntil(
        [&] {
            const QList<QJsonObject> datagrams = m_receiver.records(QStringLiteral("pointer"), QStringLiteral("datagram"));
            if (datagrams.isEmpty())
                return false;
            const QJsonObject &last = datagrams.last();
            // A 1920 x 1080 screen is the receiver's own frame: no scaling.
            return last.value(QStringLiteral("visible")).toInt() == 1 && last.value(QStringLiteral("x")).toInt() == p.x()
                && last.value(QStringLiteral("y")).toInt() == p.y();
        },
        10000);
}

// The user stops the cast while the desktop still asks: the stop does not
// wait for an answer, and the dialog goes with it.
void TestWaylandCast::stopWhileTheDialogWaits()
{
    EngineCaster cast(m_receiver.bindAddress());
    cast.engine.KSStartStreaming();
    QVERIFY2(m_user.waitForDialog(), "no dialog");
    QVERIFY(cast.timedStop() < StopMs);
    // A stop, neither a cast nor a failure.
    QCOMPARE(cast.events.codes(), QList<int>{STREAM_STOPPED});
    QVERIFY(m_user.waitForNoDialog());
    QVERIFY(getScreenCastRestoreToken().isEmpty());
}

void TestWaylandCast::declinedDialogEndsTheCast()
{
    EngineCaster cast(m_receiver.bindAddress());
    cast.engine.KSStartStreaming();
    const std::optional<ShareDialog> dialog = m_user.waitForDialog();
    QVERIFY2(dialog, "no dialog");
    QVERIFY(m_user.mutter().click(dialog->cancel));
    QElapsedTimer clicked;
    clicked.start();
    QVERIFY(cast.events.waitFor(STREAM_CAPTURE_FAILED, 1, ShareDialogDriver::AppearMs));
    const qint64 ms = clicked.elapsed();
    qInfo() << "capture failure event" << ms << "ms after the click";
    QVERIFY2(ms < RefusalEventMs, qPrintable(QString::number(ms)));
    const QList<EventRecorder::Event> events = cast.events.events();
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.front().data, int(CAPTURE_REFUSED));
    // The session ends by itself, without a reconnect.
    QVERIFY(ReceiverSimulator::waitUntil([&] { return !cast.engine.KSGetStreamingStatus(); }, 5000));
    QVERIFY(m_receiver.waitForRequests(QStringLiteral("TEARDOWN")));
    QVERIFY(cast.timedStop() < StopMs);
    QCOMPARE(cast.events.codes(), QList<int>{STREAM_CAPTURE_FAILED});
    QVERIFY(m_user.waitForNoDialog());
    QVERIFY(getScreenCastRestoreToken().isEmpty());
}

void TestWaylandCast::sharedScreenReachesTheReceiver()
{
    EngineCaster cast(m_receiver.bindAddress());
    QElapsedTimer clock;
    clock.start();
    cast.engine.KSStartStreaming();
    QString why;
    QVERIFY2(m_user.share(&why), qPrintable(why));
    QVERIFY(cast.events.waitFor(STREAM_CONNECTED, 1, ShareDialogDriver::AppearMs));
    qInfo() << "connected" << clock.elapsed() << "ms after the start, dialog included";
    // Shown only now: a full-screen window stands above the portal's dialog.
    m_window.showFullScreen();
    QVERIFY2(waitForReceiverToShowScreen(&why), qPrintable(why));
    QVERIFY(!getScreenCastRestoreToken().isEmpty());

    // A changing screen keeps pictures coming; a still one repeats the last.
    m_window.setAnimated(true);
    const int before = m_receiver.records(QStringLiteral("video"), QStringLiteral("packet")).size();
    QTest::qWait(2000);
    m_window.setAnimated(false);
    const int during = m_receiver.records(QStringLiteral("video"), QStringLiteral("packet")).size() - before;
    qInfo() << "pictures in 2 s of animation:" << during;
    QVERIFY(during >= 4);
    QVERIFY2(waitForReceiverToShowScreen(&why), qPrintable(why));

    // The receiver draws the pointer itself, where the stream says it is.
    for (const QPoint &at : {QPoint(1200, 700), QPoint(400, 300)}) {
        QVERIFY(m_user.mutter().movePointer(at));
        QVERIFY2(waitForReceiverPointerAt(at), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    }
    QVERIFY(m_user.mutter().movePointer(QPointF(100, 100)));

    QVERIFY(cast.timedStop() < StopMs);
    QCOMPARE(cast.events.codes(), (QList<int>{STREAM_CONNECTED, STREAM_STOPPED}));
}

void TestWaylandCast::rememberedApprovalAsksNoOne()
{
    const QString token = getScreenCastRestoreToken();
    QVERIFY2(!token.isEmpty(), "needs the approval of the shared screen");
    EngineCaster cast(m_receiver.bindAddress());
    QElapsedTimer clock;
    clock.start();
    // No click: a dialog would keep the cast from connecting.
    cast.engine.KSStartStreaming();
    QVERIFY(cast.events.waitFor(STREAM_CONNECTED, 1, 15000));
    qInfo() << "connected" << clock.elapsed() << "ms after the start, no dialog";
    QString why;
    QVERIFY2(waitForReceiverToShowScreen(&why), qPrintable(why));
    // Each start hands out the token for the next (GNOME's may be the same).
    QVERIFY(!getScreenCastRestoreToken().isEmpty());
    QVERIFY(cast.timedStop() < StopMs);
}

// "Select application window" on Wayland: the cast asks the desktop's own
// window picker (its list needs GNOME Shell, which this headless session
// lacks: the picker is declined here), and a window's answer never replaces
// the screen's approval.
void TestWaylandCast::pickedWindowIsAskedFor()
{
    m_window.hide();
    const QString token = getScreenCastRestoreToken();
    EngineCaster cast(m_receiver.bindAddress());
    cast.param.hwnd = PortalPickedWindow;
    cast.engine.KSStartStreaming();
    const std::optional<ShareDialog> dialog = m_user.waitForDialog();
    QVERIFY2(dialog, "no dialog");
    QVERIFY(m_user.mutter().click(dialog->cancel));
    QVERIFY(cast.events.waitFor(STREAM_CAPTURE_FAILED, 1, ShareDialogDriver::AppearMs));
    QCOMPARE(cast.events.events().front().data, int(CAPTURE_REFUSED));
    QVERIFY(cast.timedStop() < StopMs);
    QCOMPARE(getScreenCastRestoreToken(), token);
    QVERIFY(m_user.waitForNoDialog());
}

// With receiver input on, the cast asks for the remote desktop session (one
// dialog for the screen and the input), and the receiver's touches, clicks
// and keys reach a native Wayland window.
void TestWaylandCast::receiverInputReachesANativeWindow()
{
    m_window.hide();
    setTouchEnable(1);
    // What comes before the session is there is dropped: the gesture comes
    // again every 4 s, from when the dialog is usually answered on.
    const QString gesture = QStringLiteral(
        "0602c0031c020000;"              // move to the middle of the receiver's frame
        "wait 300; 050503c0021c0000;"    // left click there
        "wait 300; 0300000000000068;"    // "h"
        "wait 100; 0300000000000069");   // "i"
    QStringList rounds;
    for (int i = 0; i < 6; ++i)
        rounds << QStringLiteral("wait %1; ").arg(i == 0 ? 4000 : 3300) + gesture;
    const QString script = rounds.join(QLatin1Char(';'));
    ReceiverSimulator receiver(QStringLiteral("127.0.91.1"));
    QVERIFY2(receiver.start({QStringLiteral("--control-script"), script}), qPrintable(receiver.output()));
    EngineCaster cast(receiver.bindAddress());
    cast.engine.KSStartStreaming();
    QString why;
    QVERIFY2(m_user.shareWithInteraction(&why), qPrintable(why));
    QVERIFY(cast.events.waitFor(STREAM_CONNECTED, 1, ShareDialogDriver::AppearMs));
    InputWindow window;
    window.showFullScreen();
    const auto seenAll = [&] {
        const int press = window.find([](const Seen &e) {
            return e.type == QEvent::MouseButtonPress && e.button == Qt::LeftButton
                && qAbs(e.position.x() - 960) <= 1 && qAbs(e.position.y() - 540) <= 1;
        });
        // One round whole and in order, looked for after the first click: on
        // a busy machine the window may come up during a round and get its
        // keys but not its click, and the first "h" then stays before it.
        if (press < 0)
            return false;
        const int h = window.find([](const Seen &e) { return e.type == QEvent::KeyPress && e.text == "h"; }, press + 1);
        if (h < 0)
            return false;
        return window.find([](const Seen &e) { return e.type == QEvent::KeyPress && e.text == "i"; }, h + 1) >= 0;
    };
    const bool seen = ReceiverSimulator::waitUntil(seenAll, 30000);
    QStringList got;
    for (const Seen &e : window.seen)
        got << QStringLiteral("%1@%2,%3%4").arg(int(e.type)).arg(e.position.x()).arg(e.position.y()).arg(e.text);
    QVERIFY2(seen, qPrintable(got.join(QLatin1Char(' '))));
    QVERIFY(cast.timedStop() < StopMs);
    setTouchEnable(0);
}

// The extended screen: the virtual monitor the compositor shows right of the
// primary, cast without any dialog; a window full screen on it is what the
// receiver gets.
void TestWaylandCast::extendedScreenIsTheVirtualMonitor()
{
    m_window.hide();
    QCOMPARE(virtualMonitorPlugIn(), 1);
    const QRect extended(Screen.width(), 0, Screen.width(), Screen.height());
    QCOMPARE(VirtualMonitorStream::instance().geometry(), extended);
    setExtendScreenEnable(1);
    QVERIFY(ReceiverSimulator::waitUntil([] { return hasMultipleMonitors(); }, 5000));
    std::unique_ptr<ColourWindow> window = ColourWindow::fullScreenOn(extended);
    QVERIFY2(window, "no window on the virtual monitor");

    EngineCaster cast(m_receiver.bindAddress());
    cast.engine.KSStartStreaming();
    // No dialog: nothing to click.
    QVERIFY(cast.events.waitFor(STREAM_CONNECTED, 1, 15000));
    QString why;
    const bool shown = window->waitRepainting(
        [&] {
            const QList<QJsonObject> packets = m_receiver.records(QStringLiteral("video"), QStringLiteral("packet"));
            if (packets.isEmpty() || packets.last().value(QStringLiteral("frames")).toInt() <= 0)
                return false;
            const QJsonArray colours = packets.last().value(QStringLiteral("rgb")).toArray();
            const QList<QPoint> points = samplePoints();
            for (int i = 0; i < points.size(); ++i) {
                const QRgb received = colours.at(i).toString().toUInt(nullptr, 16);
                if (!coloursNear(received, ColourWindow::colourAt(points[i], Screen).rgb(), Tolerance)) {
                    why = QStringLiteral("at %1,%2 the receiver has %3").arg(points[i].x()).arg(points[i].y())
                              .arg(received & 0xffffff, 6, 16, QLatin1Char('0'));
                    return false;
                }
            }
            return true;
        },
        ShareDialogDriver::AppearMs);
    QVERIFY2(shown, qPrintable(why));
    QVERIFY(cast.timedStop() < StopMs);
    window.reset();
    setExtendScreenEnable(0);
    QCOMPARE(virtualMonitorPlugOut(), 1);
    QVERIFY(!VirtualMonitorStream::instance().isPluggedIn());
}

// Forced onto the X11 path, the client sees Xwayland, whose root holds the
// Wayland desktop as black: the cast ends with that reason.
void TestWaylandCast::xwaylandRootIsNotCast()
{
    QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CASTWELL_SESSION"), QStringLiteral("x11"));
    client.setProcessEnvironment(env);
    client.start(testenv::binary(QStringLiteral("castwell-cast")),
                 {QStringLiteral("--receiver"), m_receiver.bindAddress(), QStringLiteral("--seconds"),
                  QStringLiteral("20"), QStringLiteral("--verbose")});
    const bool ended = client.waitForFinished(15000);
    const QByteArray out = client.readAllStandardOutput();
    const QByteArray log = client.readAllStandardError();
    QVERIFY2(ended, (out + "\n--- log\n" + log.right(3000)).constData());
    QVERIFY2(out.contains("event 7 " + QByteArray::number(CAPTURE_BLACK_ONLY) + '\n'), out.constData());
    QVERIFY2(!out.contains("event 0 "), out.constData());
    QCOMPARE(client.exitCode(), 1);
    QVERIFY2(log.contains("Capture failed:") && log.contains("Xwayland"), log.right(2000).constData());
}

int main(int argc, char *argv[])
{
    // A full-screen window needs no frame; Qt would draw one itself.
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    QGuiApplication app(argc, argv);
    // The engine's own account of each cast, beside the test's.
    QsLogging::LogHub::instance().setLoggingLevel(QsLogging::InfoLevel);
    QsLogging::LogHub::instance().addDestination(QsLogging::DestinationPtr(new QsLogging::DebugOutputDestination));
    TestWaylandCast test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_waylandcast.moc"
