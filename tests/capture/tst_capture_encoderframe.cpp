// The encoder's frame comes straight from the shared segment, the pointer
// blended into the segment, and is converted in bands. The picture must be
// the very one of the copying path (opaque copy, pointer painted into the
// copy, one conversion call), wherever the pointer is, edges included.
#include "CursorImage.h"
#include "FrameConverter.h"
#include "PixelLayout.h"
#include "ScreenTopology.h"
#include "ShmGrabber.h"
#include "XPainter.h"
#include "YuvPlanes.h"
#include "desktop_dxgicapture.h"

#include <QCoreApplication>
#include <QtTest>

#include <vector>

namespace {

const QRect Screen(0, 0, 1920, 1080);
const QPoint Hotspot(5, 7);
constexpr int CursorSide = 17;

// Stripes and odd rectangles, so that a shifted band or pixel changes the picture.
void paintBusyPicture(XPainter &painter)
{
    for (int x = 0; x < Screen.width(); x += 24)
        painter.fill(QRect(x, 0, 11, Screen.height()), 0x10203F + quint32(x) * 0x010101);
    for (int y = 1; y < Screen.height(); y += 37)
        painter.fill(QRect(0, y, Screen.width(), 3), 0xC08040 ^ quint32(y));
    painter.fill(QRect(1, 1, 1, 1), 0xFFFFFF);
    painter.fill(QRect(1918, 1078, 2, 2), 0x00FF7F);
}

// First differing pixel in B, G, R, or -1.
qint64 firstDifference(const unsigned char *a, const unsigned char *b, qint64 pixels)
{
    for (qint64 i = 0; i < pixels; ++i) {
        if (a[i * 4] != b[i * 4] || a[i * 4 + 1] != b[i * 4 + 1] || a[i * 4 + 2] != b[i * 4 + 2])
            return i;
    }
    return -1;
}

} // namespace

class CaptureEncoderFrameTest : public QObject
{
    Q_OBJECT

    XPainter painter;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        QVERIFY(painter.isValid());
        painter.setSquareCursor(CursorSide, Hotspot, 0xFF00FF);
        paintBusyPicture(painter);
    }

    void sameAsCopyingPath_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::newRow("inside, even") << QPoint(400, 300);
        QTest::newRow("inside, odd") << QPoint(401, 303);
        QTest::newRow("over a band edge") << QPoint(777, 271);
        QTest::newRow("cut at left and top") << QPoint(2, 3);
        QTest::newRow("cut at right and bottom") << QPoint(1915, 1077);
        QTest::newRow("last pixel") << QPoint(1919, 1079);
    }

    void sameAsCopyingPath()
    {
        QFETCH(QPoint, pointer);
        painter.warpPointer(pointer);
        painter.sync();

        ShmGrabber direct(MonitorChoice::Primary);
        direct.setDrawCursor(true);
        QCOMPARE(direct.grab(Screen), ShmGrabber::Status::Ok);
        QCOMPARE(direct.pixelsSize(), Screen.size());

        // The copying path, step by step: opaque copy, then the pointer.
        ShmGrabber plain(MonitorChoice::Primary);
        plain.setDrawCursor(false);
        std::vector<unsigned char> copy(size_t(Screen.width()) * Screen.height() * 4);
        QCOMPARE(plain.getFrame(copy.data(), Screen), ShmGrabber::Status::Ok);
        XcbConnection connection;
        QVERIFY(CursorImage::initialize(connection.get()));
        const CursorImage cursor(connection.get(), CursorImage::request(connection.get()));
        QVERIFY(cursor.isValid());
        QCOMPARE(cursor.position(), pointer);
        cursor.paint(copy.data(), Screen.size(), cursor.position() - cursor.hotspot());

        const qint64 pixels = qint64(Screen.width()) * Screen.height();
        QCOMPARE(firstDifference(direct.pixels(), copy.data(), pixels), qint64(-1));
        // The pointer is in the picture where it should be (clipped at edges).
        const QPoint topLeft = pointer - Hotspot;
        const QPoint corner(qMax(0, topLeft.x()), qMax(0, topLeft.y()));
        QCOMPARE(pixelAt(copy.data(), Screen.width(), corner), 0xFFFF00FFu);

        FrameConverter banded(Screen.width(), Screen.height(), Screen.width(), Screen.height(),
                              FrameConverter::Method::Libyuv, 4);
        FrameConverter single(Screen.width(), Screen.height(), Screen.width(), Screen.height(),
                              FrameConverter::Method::Libyuv, 1);
        QCOMPARE(banded.bands(), 4);
        YuvPlanes fromSegment(Screen.size());
        YuvPlanes fromCopy(Screen.size());
        banded.convert(direct.pixels(), fromSegment.planes, fromSegment.strides);
        single.convert(copy.data(), fromCopy.planes, fromCopy.strides);
        QVERIFY(fromSegment == fromCopy);
    }

    // The desktop grabber's two ways out give the same picture, also when a
    // still screen repeats the previous one.
    void grabberFrameForEncoderMatchesCapture()
    {
        painter.warpPointer(QPoint(1001, 501));
        painter.sync();
        desktop_dxgicapture grabber(desktopWindow());
        grabber.setDrawCursor(true);
        QCOMPARE(grabber.captureForEncoder(), nullptr);
        const unsigned char *repeated = grabber.captureForEncoder();
        QVERIFY(repeated);
        const std::vector<unsigned char> kept(repeated, repeated + grabber.bufferSize());
        const unsigned char *copied = grabber.capture();
        QVERIFY(copied);
        QCOMPARE(copied, grabber.buffer());
        QCOMPARE(firstDifference(copied, kept.data(), qint64(Screen.width()) * Screen.height()), qint64(-1));
        QCOMPARE(pixelAt(copied, Screen.width(), QPoint(1001, 501) - Hotspot), 0xFFFF00FFu);
        painter.warpPointer(QPoint(1910, 10));
    }
};

QTEST_GUILESS_MAIN(CaptureEncoderFrameTest)
#include "tst_capture_encoderframe.moc"
