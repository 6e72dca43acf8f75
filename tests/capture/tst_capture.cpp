// Both grabbers on a private 1920x1080 X server: the pixels they deliver, the
// pointer, the wait for a change, window capture and what the engine learns
// about the screen.
#include "ImageGrabber.h"
#include "Monitors.h"
#include "ScreenTopology.h"
#include "ShmGrabber.h"
#include "TestEnvironment.h"
#include "XPainter.h"
#include "desktop_dccapture.h"
#include "desktop_dxgicapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace {

// Matches the private server's screen; geometry and size checks compare against it.
const QRect Screen(0, 0, 1920, 1080);
// Grabbed pixels carry full alpha, so the expected pixel is Opaque OR-ed with the painted colour.
const quint32 Opaque = 0xFF000000;

// Quadrants plus single pixels at odd places, to catch offsets and strides.
struct Spot
{
    QPoint at;
    quint32 colour;
};
// Each corner lies inside the quadrant that paintKnownPicture gives it that colour, and the two
// interior points are the single pixels painted on top.
const Spot Spots[] = {
    {{0, 0}, 0xFF0000},       {{1919, 0}, 0x00FF00},    {{0, 1079}, 0x0000FF},
    {{1919, 1079}, 0xFFFFFF}, {{123, 457}, 0x123456},   {{1500, 901}, 0xA0B0C0},
};

// The single pixels must be painted after the quadrants, or the quadrants would cover them.
void paintKnownPicture(XPainter &painter)
{
    painter.fill(QRect(0, 0, 960, 540), 0xFF0000);
    painter.fill(QRect(960, 0, 960, 540), 0x00FF00);
    painter.fill(QRect(0, 540, 960, 540), 0x0000FF);
    painter.fill(QRect(960, 540, 960, 540), 0xFFFFFF);
    painter.fill(QRect(123, 457, 1, 1), 0x123456);
    painter.fill(QRect(1500, 901, 1, 1), 0xA0B0C0);
}

// "shm" selects desktop_dxgicapture; any other kind gets desktop_dccapture.
std::unique_ptr<IScreenGrabber> makeGrabber(const QString &kind, WindowHandle window)
{
    if (kind == QLatin1String("shm"))
        return std::make_unique<desktop_dxgicapture>(window);
    return std::make_unique<desktop_dccapture>(window);
}

// The shared-memory grabber withholds its first frame; the second comes
// after the wait on a still screen, holding the first one's picture.
unsigned char *firstFrame(IScreenGrabber &grabber, const QString &kind)
{
    // If the shared-memory grabber does return a first frame, nullptr is returned here so the
    // caller's QVERIFY fails.
    if (kind == QLatin1String("shm") && grabber.capture())
        return nullptr;
    return grabber.capture();
}

} // namespace

class CaptureTest : public QObject
{
    Q_OBJECT

    XPainter painter;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        QVERIFY(painter.isValid());
        // The pointer is parked near the top-right corner between tests; each test that moves it
        // puts it back there.
        painter.setSquareCursor(16, QPoint(5, 7), 0xFF00FF);
        painter.warpPointer(QPoint(1910, 10));
    }

    void screenFacts()
    {
        XcbConnection connection;
        const Monitors monitors(connection);
        // The private server has one monitor, whose geometry is the whole screen, and no second
        // one.
        QCOMPARE(monitors.count(), 1);
        QCOMPARE(monitors.primary()->geometry, Screen);
        QVERIFY(!monitors.firstNonPrimary());
        QVERIFY(!hasMultipleMonitors());
        QVERIFY(!isExtendedScreen());
        QCOMPARE(captureSize(desktopWindow()), Screen.size());
        QVERIFY(isDxgiAvailable());
    }

    void desktopPixels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("shared memory") << QStringLiteral("shm");
        QTest::newRow("protocol") << QStringLiteral("image");
    }

    void desktopPixels()
    {
        QFETCH(QString, kind);
        paintKnownPicture(painter);
        const auto grabber = makeGrabber(kind, desktopWindow());
        grabber->setDrawCursor(false);
        const unsigned char *frame = firstFrame(*grabber, kind);
        QVERIFY(frame);
        // 1920*1080 pixels at 4 bytes each give 8294400 bytes.
        QCOMPARE(grabber->bufferSize(), 1920 * 1080 * 4);
        for (const Spot &spot : Spots)
            QCOMPARE(pixelAt(frame, 1920, spot.at), Opaque | spot.colour);
    }

    // The pointer is a 16x16 magenta square with its hotspot at 5,7. The
    // shared-memory grabber puts the hotspot on the pointer position; the
    // protocol grabber puts the image's top-left corner there.
    void pointer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("draw");
        QTest::addColumn<QPoint>("topLeft");
        const QPoint at(400, 300);
        // With the pointer at (400, 300), the shared-memory grabber's square starts at (395, 293),
        // while the protocol grabber's starts at (400, 300).
        QTest::newRow("shared memory, drawn") << QStringLiteral("shm") << true << at - QPoint(5, 7);
        QTest::newRow("shared memory, off") << QStringLiteral("shm") << false << QPoint();
        QTest::newRow("protocol, drawn") << QStringLiteral("image") << true << at;
        QTest::newRow("protocol, off") << QStringLiteral("image") << false << QPoint();
    }

    void pointer()
    {
        QFETCH(QString, kind);
        QFETCH(bool, draw);
        QFETCH(QPoint, topLeft);
        painter.fill(Screen, 0x000000);
        painter.warpPointer(QPoint(400, 300));
        const auto grabber = makeGrabber(kind, desktopWindow());
        grabber->setDrawCursor(draw);
        const unsigned char *frame = firstFrame(*grabber, kind);
        QVERIFY(frame);
        const quint32 magenta = Opaque | 0xFF00FF;
        const quint32 black = Opaque;
        if (draw) {
            // Both opposite corners are magenta, and the pixels just left of the square and just
            // past its right edge are black, which pins the square to 16 pixels wide at the
            // expected place.
            QCOMPARE(pixelAt(frame, 1920, topLeft), magenta);
            QCOMPARE(pixelAt(frame, 1920, topLeft + QPoint(15, 15)), magenta);
            QCOMPARE(pixelAt(frame, 1920, topLeft - QPoint(1, 0)), black);
            QCOMPARE(pixelAt(frame, 1920, topLeft + QPoint(16, 15)), black);
        } else {
            // The 50x50 block around (400, 300) covers the square under either grabber's
            // placement, so all of it must stay black.
            for (int y = 280; y < 330; ++y)
                for (int x = 380; x < 430; ++x)
                    QCOMPARE(pixelAt(frame, 1920, QPoint(x, y)), black);
        }
        painter.warpPointer(QPoint(1910, 10));
    }

    // What ends a wait: only a change of the captured area, or a move of the
    // pointer over it while the pointer is drawn.
    void waitForChange_data()
    {
        QTest::addColumn<bool>("drawCursor");
        QTest::addColumn<QRect>("paint");
        QTest::addColumn<QPoint>("pointerTo");
        QTest::addColumn<bool>("inWindow");
        QTest::addColumn<bool>("changed");
        const QPoint stay(1910, 10);
        const QRect inside(100, 100, 50, 50);
        // The captured area is the left half, x 0 to 959; (1200, 100) and the parked pointer at
        // (1910, 10) lie outside it, while (300, 300) and the inside rectangle lie within.
        QTest::newRow("still") << true << QRect() << stay << false << false;
        QTest::newRow("painted inside") << false << inside << stay << false << true;
        QTest::newRow("painted outside") << false << QRect(1200, 100, 50, 50) << stay << false << false;
        QTest::newRow("painted in a window") << false << inside << stay << true << true;
        QTest::newRow("pointer moved, drawn") << true << QRect() << QPoint(300, 300) << false << true;
        QTest::newRow("pointer moved, not drawn") << false << QRect() << QPoint(300, 300) << false << false;
    }

    void waitForChange()
    {
        QFETCH(bool, drawCursor);
        QFETCH(QRect, paint);
        QFETCH(QPoint, pointerTo);
        QFETCH(bool, inWindow);
        QFETCH(bool, changed);
        painter.fill(Screen, 0x000000);
        painter.warpPointer(QPoint(1910, 10));
        // An application draws into its own window, not onto the root.
        const xcb_window_t window = inWindow ? painter.createWindow(QRect(50, 50, 200, 200), 0x000000) : 0;
        const QRect area(0, 0, 960, 1080);
        std::vector<unsigned char> frame(size_t(area.width()) * area.height() * 4);
        ShmGrabber grabber(MonitorChoice::Primary);
        grabber.setDrawCursor(drawCursor);
        // The first frame sets the baseline that the second getFrame waits to see changed.
        QCOMPARE(grabber.getFrame(frame.data(), area), ShmGrabber::Status::Ok);

        if (window)
            painter.fillWindow(window, paint.translated(-50, -50), 0x00FFFF);
        else if (!paint.isEmpty())
            painter.fill(paint, 0x00FFFF);
        painter.warpPointer(pointerTo);
        QElapsedTimer timer;
        timer.start();
        const ShmGrabber::Status status = grabber.getFrame(frame.data(), area);
        if (changed) {
            QCOMPARE(status, ShmGrabber::Status::Ok);
            if (!paint.isEmpty())
                QCOMPARE(pixelAt(frame.data(), area.width(), paint.center()), Opaque | 0x00FFFF);
        } else {
            QCOMPARE(status, ShmGrabber::Status::Timeout);
            // A timeout must have waited the full WaitMs, with 10 ms allowed for timer
            // granularity.
            QVERIFY(timer.elapsed() >= ShmGrabber::WaitMs - 10);
        }
        if (window)
            painter.destroyWindow(window);
        painter.warpPointer(QPoint(1910, 10));
    }

    // After the withheld first frame, a still screen repeats the picture and
    // a change is delivered.
    void desktopGrabberRepeatsOrRenews()
    {
        painter.fill(Screen, 0x102030);
        desktop_dxgicapture grabber(desktopWindow());
        grabber.setDrawCursor(false);
        // The first capture is withheld; the buffer already has full-screen size, and the second
        // capture returns the grabber's own buffer holding the still picture.
        QCOMPARE(grabber.capture(), nullptr);
        QCOMPARE(grabber.bufferSize(), 1920 * 1080 * 4);
        unsigned char *repeated = grabber.capture();
        QCOMPARE(repeated, grabber.buffer());
        QCOMPARE(pixelAt(repeated, 1920, QPoint(10, 10)), Opaque | 0x102030);

        // The 20x20 square at the origin covers (10, 10), so the next capture must show the new
        // colour.
        painter.fill(QRect(0, 0, 20, 20), 0x405060);
        unsigned char *renewed = grabber.capture();
        QCOMPARE(renewed, grabber.buffer());
        QCOMPARE(pixelAt(renewed, 1920, QPoint(10, 10)), Opaque | 0x405060);
    }

    // Painted by another client through shared memory: the quadrants of an area.
    void animatorQuadrants()
    {
        painter.fill(Screen, 0x000000);
        QProcess animator;
        // The rectangle 400x200+100+100 spans x 100 to 499 and y 100 to 299; the test waits for
        // the helper's "ready" line before grabbing.
        animator.start(testenv::binary(QStringLiteral("screen-animator")),
                       {QStringLiteral("quadrants"), QStringLiteral("--rect"), QStringLiteral("400x200+100+100")});
        QVERIFY(animator.waitForReadyRead(5000));
        QCOMPARE(animator.readAll(), QByteArray("ready\n"));
        desktop_dccapture grabber(desktopWindow());
        grabber.setDrawCursor(false);
        const unsigned char *frame = grabber.capture();
        animator.kill();
        animator.waitForFinished();
        QVERIFY(frame);
        QCOMPARE(pixelAt(frame, 1920, QPoint(100, 100)), Opaque | 0xFF0000);
        QCOMPARE(pixelAt(frame, 1920, QPoint(499, 100)), Opaque | 0x00FF00);
        QCOMPARE(pixelAt(frame, 1920, QPoint(100, 299)), Opaque | 0x0000FF);
        QCOMPARE(pixelAt(frame, 1920, QPoint(499, 299)), Opaque | 0xFFFFFF);
        // (99, 99) and (500, 300) lie one pixel outside the rectangle, so they keep the black
        // background.
        QCOMPARE(pixelAt(frame, 1920, QPoint(99, 99)), Opaque);
        QCOMPARE(pixelAt(frame, 1920, QPoint(500, 300)), Opaque);
    }

    // A window is captured alone, at its construction size, never with the pointer.
    void windowCapture()
    {
        painter.fill(Screen, 0x000000);
        const QRect placed(50, 60, 1280, 720);
        // 1280x720 at 4 bytes per pixel is 3686400 bytes, the size checked both before and after
        // capture.
        const xcb_window_t window = painter.createWindow(placed, 0x336699);
        painter.fillWindow(window, QRect(0, 0, 10, 10), 0xFFFF00);
        // The pointer sits at window-local (100, 100) with drawing on, yet the block from 80 to
        // 129 must show only the window colour.
        painter.warpPointer(placed.topLeft() + QPoint(100, 100));
        QCOMPARE(captureSize(window), placed.size());

        desktop_dccapture grabber(window);
        QCOMPARE(grabber.bufferSize(), 3686400);
        grabber.setDrawCursor(true);
        const unsigned char *frame = grabber.capture();
        QVERIFY(frame);
        QCOMPARE(grabber.bufferSize(), 3686400);
        // Frame coordinates are window-local: (0, 0) is in the 10x10 yellow square, and (10, 10)
        // is just outside it.
        QCOMPARE(pixelAt(frame, 1280, QPoint(0, 0)), Opaque | 0xFFFF00);
        QCOMPARE(pixelAt(frame, 1280, QPoint(10, 10)), Opaque | 0x336699);
        QCOMPARE(pixelAt(frame, 1280, QPoint(1279, 719)), Opaque | 0x336699);
        for (int y = 80; y < 130; ++y)
            for (int x = 80; x < 130; ++x)
                QCOMPARE(pixelAt(frame, 1280, QPoint(x, y)), Opaque | 0x336699);

        painter.warpPointer(QPoint(1910, 10));
        painter.destroyWindow(window);
    }

    void vanishedWindowHasNoSize()
    {
        // An id that no window created by the test uses has size zero, and a grabber made for it
        // has no buffer and captures nothing.
        QCOMPARE(captureSize(0x7FFFFFF), QSize(0, 0));
        desktop_dccapture grabber(0x7FFFFFF);
        QCOMPARE(grabber.bufferSize(), 0);
        QCOMPARE(grabber.capture(), nullptr);
    }
};

QTEST_GUILESS_MAIN(CaptureTest)
#include "tst_capture.moc"
