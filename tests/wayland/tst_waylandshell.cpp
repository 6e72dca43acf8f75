// What a headless GNOME Shell (run-test.sh's "wayland" and "shell" flags)
// lets a test do as the user does. A window chosen in the portal's window
// picker is what the receiver decodes, at the window's size, and following
// it as it is resized (the compositor sends the monitor's size with the
// window as a crop region). A press on the top bar's screen-sharing
// indicator ends the cast with the capture failure event that says the
// desktop ended the share, and the receiver gets no picture after it.
#include "DebugOutputDestination.h"
#include "EngineCaster.h"
#include "LogHub.h"
#include "ReceiverSimulator.h"
#include "Settings.h"
#include "ShareDialogDriver.h"
#include "ShareEndCheck.h"
#include "TestEnvironment.h"
#include "WaylandSolidWindow.h"
#include "XSolidWindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

const int StopMs = 1000 * testenv::TimeFactor;
// The top bar's height.
const int TopBarRows = 32;
// evdev's Escape.
const quint32 EscapeKey = 1;
const QSize Screen(1920, 1080);
// A dark blue that the dialog finder takes for the desktop behind the
// dialog, wherever the compositor puts the window.
const QColor WindowColour(20, 60, 170);
// Inside the window at both its sizes.
const QList<QPoint> WindowPoints{QPoint(16, 16), QPoint(150, 110), QPoint(300, 220)};
// H.264 keeps a flat colour within a few steps.
const int Tolerance = 16;

// The screen-sharing indicator: the orange button in the right half of the
// top bar (any screen cast shows it, the test's own view of the screen
// too).
std::optional<QRect> indicatorIn(const QImage &screen)
{
    QRect box;
    for (int y = 0; y < TopBarRows && y < screen.height(); ++y) {
        for (int x = screen.width() / 2; x < screen.width(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (qRed(p) > 150 && qGreen(p) > 90 && qBlue(p) < 80 && qRed(p) > qBlue(p) + 100)
                box |= QRect(x, y, 1, 1);
        }
    }
    if (box.width() < 8 || box.height() < 8)
        return std::nullopt;
    return box;
}

// Whether the screen shows a window of WindowColour and that size: at
// least that many pixels of its colour.
bool windowIsShown(const QImage &screen, const QSize &size)
{
    int count = 0;
    for (int y = 0; y < screen.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            count += (row[x] & 0xffffff) == (WindowColour.rgb() & 0xffffff);
    }
    return count >= size.width() * size.height();
}

// Whether the receiver's newest picture is the window at that size.
bool showsWindow(const ReceiverSimulator &receiver, const QSize &size, QString *why)
{
    const QList<QJsonObject> packets = receiver.records(QStringLiteral("video"), QStringLiteral("packet"));
    for (auto it = packets.crbegin(); it != packets.crend(); ++it) {
        if (it->value(QStringLiteral("frames")).toInt() <= 0)
            continue;
        const QSize got(it->value(QStringLiteral("width")).toInt(), it->value(QStringLiteral("height")).toInt());
        if (got != size) {
            *why = QStringLiteral("picture of %1x%2").arg(got.width()).arg(got.height());
            return false;
        }
        const QJsonArray colours = it->value(QStringLiteral("rgb")).toArray();
        for (int i = 0; i < WindowPoints.size(); ++i) {
            const QRgb p = colours.at(i).toString().toUInt(nullptr, 16);
            if (qAbs(qRed(p) - WindowColour.red()) > Tolerance || qAbs(qGreen(p) - WindowColour.green()) > Tolerance
                || qAbs(qBlue(p) - WindowColour.blue()) > Tolerance) {
                *why = QStringLiteral("at %1,%2 the receiver has %3")
                           .arg(WindowPoints[i].x()).arg(WindowPoints[i].y())
                           .arg(p & 0xffffff, 6, 16, QLatin1Char('0'));
                return false;
            }
        }
        return true;
    }
    *why = QStringLiteral("no picture decoded");
    return false;
}

// mutter 43 may leave the last frames of a change out of a stream on a
// busy machine: a repaint and a pointer nudge now and then make it paint
// again and bring a picture of the window.
bool waitForWindow(const ReceiverSimulator &receiver, SolidWindow &window, MutterSession &mutter, const QSize &size,
                   QString *why)
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer nudge;
    nudge.start();
    while (clock.elapsed() < ShareDialogDriver::AppearMs) {
        if (showsWindow(receiver, size, why))
            return true;
        if (nudge.elapsed() > 1000) {
            window.repaint();
            mutter.nudge();
            nudge.restart();
        }
        QTest::qWait(100);
    }
    return false;
}

} // namespace

class TestWaylandShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pickedWindowFollowsItsSize_data();
    void pickedWindowFollowsItsSize();
    // Last: the press ends the compositor's sessions the others need.
    void indicatorPressEndsTheCast();

private:
    ShareDialogDriver m_user;
    ReceiverSimulator m_receiver;
};

void TestWaylandShell::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
    QString why;
    QVERIFY2(m_user.start(&why), qPrintable(why));
    // The shell starts in its overview.
    QVERIFY(m_user.mutter().tapKey(EscapeKey));
    QVERIFY(m_user.mutter().movePointer(QPointF(600, 600)));
    setTouchEnable(0);
    QVERIFY2(m_receiver.start(), qPrintable(m_receiver.output()));
}

void TestWaylandShell::pickedWindowFollowsItsSize_data()
{
    QTest::addColumn<bool>("x11");
    QTest::newRow("native Wayland window") << false;
    QTest::newRow("X11 window") << true;
}

// "Select application window": the picker lists the one window there is,
// the user chooses it, and the receiver decodes the window alone, at its
// size, and at its new size once it is resized while it casts.
void TestWaylandShell::pickedWindowFollowsItsSize()
{
    QFETCH(bool, x11);
    const QSize first(320, 240);
    const QSize second(480, 360);
    std::unique_ptr<SolidWindow> window;
    if (x11) {
        auto x = std::make_unique<XSolidWindow>(QStringLiteral("Castwell X11 test window"), WindowColour, first);
        QVERIFY2(x->isValid(), "no connection to Xwayland");
        window = std::move(x);
    } else {
        window = std::make_unique<WaylandSolidWindow>(QStringLiteral("Castwell test window"), WindowColour, first);
    }
    // The picker lists the windows the shell knows when it opens.
    QVERIFY2(ReceiverSimulator::waitUntil([&] { return windowIsShown(m_user.screen(), first); },
                                          ShareDialogDriver::AppearMs),
             "the window does not show");
    // Beside the fixture's receiver, one that samples the window's colour.
    ReceiverSimulator receiver(QStringLiteral("127.0.93.1"));
    QVERIFY2(receiver.start({QStringLiteral("--sample-points"), ReceiverSimulator::samplePoints(WindowPoints)}),
             qPrintable(receiver.output()));
    EngineCaster cast(receiver.bindAddress());
    cast.param.hwnd = PortalPickedWindow;
    cast.engine.KSStartStreaming();
    QString why;
    QVERIFY2(m_user.shareWindow(&why), qPrintable(why));
    QVERIFY(cast.events.waitFor(STREAM_CONNECTED, 1, ShareDialogDriver::AppearMs));
    QVERIFY2(waitForWindow(receiver, *window, m_user.mutter(), first, &why), qPrintable(why));

    window->resize(second);
    if (!waitForWindow(receiver, *window, m_user.mutter(), second, &why)) {
        // Whether the window or the cast stayed behind.
        const bool resized = windowIsShown(m_user.screen(), second);
        QFAIL(qPrintable(why + (resized ? QStringLiteral("; the screen shows it resized")
                                        : QStringLiteral("; the screen does not show it resized"))));
    }
    // Never the monitor-sized buffers the window comes in.
    for (const QJsonObject &packet : receiver.records(QStringLiteral("video"), QStringLiteral("packet")))
        QVERIFY(packet.value(QStringLiteral("width")).toInt() != Screen.width());
    QVERIFY(cast.timedStop() < StopMs);
    QCOMPARE(cast.events.codes(), (QList<int>{STREAM_CONNECTED, STREAM_STOPPED}));
}

// The press also ends the compositor's own sessions the test sees and
// clicks by: nothing of the session is used after it.
void TestWaylandShell::indicatorPressEndsTheCast()
{
    EngineCaster cast(m_receiver.bindAddress());
    const double started = EventRecorder::monotonicNowMs();
    cast.engine.KSStartStreaming();
    QString why;
    QVERIFY2(m_user.share(&why), qPrintable(why));
    QVERIFY(ReceiverSimulator::waitUntil([&] { return cast.events.codes().contains(STREAM_CONNECTED); },
                                         ShareDialogDriver::AppearMs));
    QVERIFY(ReceiverSimulator::waitUntil([&] { return m_receiver.picturesAfter(started).size() >= 3; },
                                         ShareDialogDriver::AppearMs));

    std::optional<QRect> indicator;
    ReceiverSimulator::waitUntil(
        [&] {
            indicator = indicatorIn(m_user.screen());
            return indicator.has_value();
        },
        ShareDialogDriver::AppearMs);
    QVERIFY2(indicator, "no indicator in the top bar");
    qInfo() << "indicator at" << *indicator;

    const double pressedAt = EventRecorder::monotonicNowMs();
    // The press ends the clicker's own session too, so its release fails.
    m_user.mutter().click(indicator->center());
    sharecheck::verifyEnded(cast, m_receiver, started, pressedAt, "the press");
    if (QTest::currentTestFailed())
        return;
    QVERIFY(cast.timedStop() < StopMs);
    QCOMPARE(cast.events.codes(), (QList<int>{STREAM_CONNECTED, STREAM_CAPTURE_FAILED}));
}

int main(int argc, char *argv[])
{
    // The test's windows need no frame; Qt would draw one itself.
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    QGuiApplication app(argc, argv);
    QsLogging::LogHub::instance().setLoggingLevel(QsLogging::InfoLevel);
    QsLogging::LogHub::instance().addDestination(QsLogging::DestinationPtr(new QsLogging::DebugOutputDestination));
    TestWaylandShell test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_waylandshell.moc"
