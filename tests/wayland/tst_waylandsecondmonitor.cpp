// The extended screen of a Wayland desktop that has a second monitor of its
// own (a laptop with an external screen; run-test.sh's "second-monitor"
// flag): no virtual monitor is plugged in, and the cast is of that monitor,
// chosen in the portal's dialog, at its own size; the screen's remembered
// approval is left as it was.
#include "ColourDistance.h"
#include "ColourWindow.h"
#include "EngineCaster.h"
#include "ReceiverSimulator.h"
#include "ScreenTopology.h"
#include "Settings.h"
#include "ShareDialogDriver.h"
#include "TestEnvironment.h"
#include "VirtualMonitorStream.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {

// mutter's second monitor, right of the 1920 x 1080 primary.
const QRect Second(1920, 0, 1280, 720);
// H.264 keeps flat colours within a few steps; the compositor's blending
// adds a few more.
const int Tolerance = 16;
const int StopMs = 1000 * testenv::TimeFactor;

QList<QPoint> samplePoints()
{
    QList<QPoint> points;
    for (int q = 0; q < 4; ++q)
        points << ColourWindow::quadrantCentre(q, Second.size()) + QPoint(40, 40);
    return points;
}

} // namespace

class TestWaylandSecondMonitor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void extendedScreenIsTheSecondMonitor();

private:
    // Whether the receiver's newest picture is the second monitor showing
    // the colour window.
    bool receiverShowsSecondMonitor(QString *why) const;

    ShareDialogDriver m_user;
    ReceiverSimulator m_receiver;
};

void TestWaylandSecondMonitor::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
    QString why;
    QVERIFY2(m_user.start(&why), qPrintable(why));
    QVERIFY(m_user.mutter().movePointer(QPointF(100, 100)));
    setTouchEnable(0);
    QVERIFY2(m_receiver.start({QStringLiteral("--sample-points"), ReceiverSimulator::samplePoints(samplePoints())}),
             qPrintable(m_receiver.output()));
}

bool TestWaylandSecondMonitor::receiverShowsSecondMonitor(QString *why) const
{
    const QList<QJsonObject> packets = m_receiver.records(QStringLiteral("video"), QStringLiteral("packet"));
    if (packets.isEmpty() || packets.last().value(QStringLiteral("frames")).toInt() <= 0) {
        *why = QStringLiteral("no picture decoded");
        return false;
    }
    const QJsonObject &last = packets.last();
    const QSize size(last.value(QStringLiteral("width")).toInt(), last.value(QStringLiteral("height")).toInt());
    if (size != Second.size()) {
        *why = QStringLiteral("a picture of %1x%2").arg(size.width()).arg(size.height());
        return false;
    }
    const QJsonArray colours = last.value(QStringLiteral("rgb")).toArray();
    const QList<QPoint> points = samplePoints();
    for (int i = 0; i < points.size(); ++i) {
        const QRgb received = colours.at(i).toString().toUInt(nullptr, 16);
        if (!coloursNear(received, ColourWindow::colourAt(points[i], Second.size()).rgb(), Tolerance)) {
            *why = QStringLiteral("at %1,%2 the receiver has %3").arg(points[i].x()).arg(points[i].y())
                       .arg(received & 0xffffff, 6, 16, QLatin1Char('0'));
            return false;
        }
    }
    return true;
}

void TestWaylandSecondMonitor::extendedScreenIsTheSecondMonitor()
{
    QVERIFY(ReceiverSimulator::waitUntil([] { return hasMultipleMonitors(); }, 5000));
    const std::unique_ptr<ColourWindow> window = ColourWindow::fullScreenOn(Second);
    QVERIFY2(window, "no window on the second monitor");
    setExtendScreenEnable(1);
    const QString token = QStringLiteral("remembered-for-the-screen");
    setScreenCastRestoreToken(token);

    EngineCaster cast(m_receiver.bindAddress());
    cast.engine.KSStartStreaming();
    // Asked for every time, whatever approval the screen has.
    std::optional<ShareDialog> dialog = m_user.waitForDialog();
    QVERIFY2(dialog, "no dialog");
    dialog = m_user.chooseMonitor(*dialog, 1);
    QVERIFY2(dialog, "choosing the second monitor did not enable Share");
    QVERIFY(m_user.mutter().click(dialog->share));
    QVERIFY(cast.events.waitFor(STREAM_CONNECTED, 1, ShareDialogDriver::AppearMs));
    QVERIFY(!VirtualMonitorStream::instance().isPluggedIn());

    QString why;
    const bool shown = window->waitRepainting([&] { return receiverShowsSecondMonitor(&why); },
                                              ShareDialogDriver::AppearMs);
    QVERIFY2(shown, qPrintable(why));
    QVERIFY(cast.timedStop() < StopMs);
    QVERIFY(!cast.events.codes().contains(STREAM_CAPTURE_FAILED));
    QCOMPARE(getScreenCastRestoreToken(), token);
    setExtendScreenEnable(0);
    setScreenCastRestoreToken(QString());
}

QTEST_MAIN(TestWaylandSecondMonitor)
#include "tst_waylandsecondmonitor.moc"
