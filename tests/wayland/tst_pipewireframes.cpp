// The parts of the PipeWire grabber that need no compositor: copying a
// stream buffer's picture into the grabbers' layout, reading the pointer
// from stream metadata, drawing it in and out, and the hand-over of the
// newest picture between threads.
#include "CursorOverlay.h"
#include "FrameExchange.h"
#include "PictureCopy.h"
#include "StreamCursor.h"

#include <spa/buffer/meta.h>
#include <spa/param/video/raw.h>

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

using Bytes = std::vector<unsigned char>;

// A 3x2 picture, pixel (x, y) = (x + 10 * y + 1) in the first byte, the
// byte's index within the pixel added in the next three; rows of stride
// bytes after offset bytes of lead-in, padding bytes 0xEE.
Bytes makePicture(int stride, int offset)
{
    Bytes bytes(size_t(offset + stride * 2), 0xEE);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            unsigned char *p = bytes.data() + offset + y * stride + x * 4;
            const unsigned char base = static_cast<unsigned char>(x + 10 * y + 1);
            for (int c = 0; c < 4; ++c)
                p[c] = static_cast<unsigned char>(base + 100 * c);
        }
    }
    return bytes;
}

// The bytes the copy must give for pixel (x, y): B, G, R and opaque.
Bytes expectedPixel(int x, int y, PictureSource::Order order)
{
    const unsigned char base = static_cast<unsigned char>(x + 10 * y + 1);
    const unsigned char c0 = base, c1 = base + 100, c2 = base + 200;
    if (order == PictureSource::Order::Bgr)
        return {c0, c1, c2, 0xFF};
    return {c2, c1, c0, 0xFF};
}

// Cursor metadata with an image of w x h in the given format, each pixel's
// bytes (i, 2i, 3i, 4i) for pixel index i; room: bytes of metadata space.
Bytes makeCursorMeta(uint32_t format, int w, int h, size_t room, QPoint position, QPoint hotspot)
{
    Bytes meta(room, 0);
    spa_meta_cursor cursor{};
    cursor.id = 1;
    cursor.position.x = position.x();
    cursor.position.y = position.y();
    cursor.hotspot.x = hotspot.x();
    cursor.hotspot.y = hotspot.y();
    cursor.bitmap_offset = sizeof(spa_meta_cursor);
    std::memcpy(meta.data(), &cursor, sizeof cursor);
    spa_meta_bitmap bitmap{};
    bitmap.format = format;
    bitmap.size.width = uint32_t(w);
    bitmap.size.height = uint32_t(h);
    bitmap.stride = w * 4;
    bitmap.offset = sizeof(spa_meta_bitmap);
    std::memcpy(meta.data() + sizeof cursor, &bitmap, sizeof bitmap);
    unsigned char *pixels = meta.data() + sizeof cursor + sizeof bitmap;
    for (int i = 0; i < w * h; ++i) {
        if (sizeof cursor + sizeof bitmap + size_t(i) * 4 + 4 > room)
            break;
        for (int c = 0; c < 4; ++c)
            pixels[i * 4 + c] = static_cast<unsigned char>((i + 1) * (c + 1));
    }
    return meta;
}

const spa_meta_cursor &asCursor(const Bytes &meta)
{
    return *reinterpret_cast<const spa_meta_cursor *>(meta.data());
}

// A cursor of 2x2 opaque white pixels (premultiplied), hotspot (1, 1).
StreamCursor whiteCursor(QPoint position)
{
    Bytes meta = makeCursorMeta(SPA_VIDEO_FORMAT_BGRA, 2, 2, 256, position, QPoint(1, 1));
    unsigned char *pixels = meta.data() + sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap);
    std::memset(pixels, 0xFF, 16);
    StreamCursor cursor;
    cursor.update(asCursor(meta), meta.size());
    return cursor;
}

} // namespace

class TestPipeWireFrames : public QObject
{
    Q_OBJECT

private slots:
    void copiesPicture_data();
    void copiesPicture();
    void refusesAreaBeyondBuffer();
    void readsCursorImage_data();
    void readsCursorImage();
    void cursorStatesFromMetadata();
    void overlayPaintsAndRestores();
    void exchangeKeepsNewestAndStops();
};

void TestPipeWireFrames::copiesPicture_data()
{
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("rgb");
    QTest::addColumn<QRect>("crop");
    QTest::addColumn<QRect>("area");

    QTest::newRow("tight BGRx") << 12 << 0 << false << QRect() << QRect(0, 0, 3, 2);
    QTest::newRow("padded rows, offset") << 20 << 8 << false << QRect() << QRect(0, 0, 3, 2);
    QTest::newRow("RGBx swapped") << 16 << 4 << true << QRect() << QRect(0, 0, 3, 2);
    QTest::newRow("crop inside") << 16 << 0 << false << QRect(1, 1, 2, 1) << QRect(1, 1, 2, 1);
    QTest::newRow("crop past the edge is clipped") << 12 << 0 << true << QRect(2, 0, 5, 5) << QRect(2, 0, 1, 2);
}

void TestPipeWireFrames::copiesPicture()
{
    QFETCH(int, stride);
    QFETCH(int, offset);
    QFETCH(bool, rgb);
    QFETCH(QRect, crop);
    QFETCH(QRect, area);

    const Bytes picture = makePicture(stride, offset);
    PictureSource source;
    source.data = picture.data();
    source.bytes = picture.size();
    source.offset = size_t(offset);
    source.stride = stride;
    source.width = 3;
    source.height = 2;
    source.order = rgb ? PictureSource::Order::Rgb : PictureSource::Order::Bgr;

    QCOMPARE(pictureArea(source, crop), area);
    Bytes dest(size_t(area.width() * area.height() * 4) + 4, 0x55);
    QVERIFY(copyPicture(source, area, dest.data()));
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x) {
            const unsigned char *got = dest.data() + (y * area.width() + x) * 4;
            QCOMPARE(Bytes(got, got + 4), expectedPixel(area.x() + x, area.y() + y, source.order));
        }
    }
    // Rows are exactly width x 4 bytes: nothing written past the picture.
    QCOMPARE(Bytes(dest.end() - 4, dest.end()), Bytes(4, 0x55));
}

void TestPipeWireFrames::refusesAreaBeyondBuffer()
{
    const Bytes picture = makePicture(12, 0);
    PictureSource source;
    source.data = picture.data();
    source.bytes = picture.size();
    source.stride = 12;
    source.width = 3;
    source.height = 2;
    Bytes dest(24, 0x55);

    // A chunk offset that moves the last row past the mapped memory.
    source.offset = 4;
    QVERIFY(!pictureFits(source, QRect(0, 0, 3, 2)));
    QVERIFY(!copyPicture(source, QRect(0, 0, 3, 2), dest.data()));
    QCOMPARE(dest, Bytes(24, 0x55));
    // A stride shorter than a row, and an area outside the picture.
    source.offset = 0;
    source.stride = 8;
    QVERIFY(!pictureFits(source, QRect(0, 0, 3, 2)));
    source.stride = 12;
    QVERIFY(!pictureFits(source, QRect(2, 1, 2, 1)));
    QVERIFY(pictureArea(source, QRect(5, 5, 2, 2)).isEmpty());
    QVERIFY(pictureFits(source, QRect(0, 0, 3, 2)));
}

void TestPipeWireFrames::readsCursorImage_data()
{
    QTest::addColumn<uint>("format");
    QTest::addColumn<QVector<int>>("order"); // where B, G, R, A sit in the stream's pixel

    QTest::newRow("RGBA") << uint(SPA_VIDEO_FORMAT_RGBA) << QVector<int>{2, 1, 0, 3};
    QTest::newRow("BGRA") << uint(SPA_VIDEO_FORMAT_BGRA) << QVector<int>{0, 1, 2, 3};
    QTest::newRow("ARGB") << uint(SPA_VIDEO_FORMAT_ARGB) << QVector<int>{3, 2, 1, 0};
}

void TestPipeWireFrames::readsCursorImage()
{
    QFETCH(uint, format);
    QFETCH(QVector<int>, order);

    const Bytes meta = makeCursorMeta(format, 3, 2, 256, QPoint(40, 50), QPoint(1, 2));
    StreamCursor cursor;
    QVERIFY(cursor.update(asCursor(meta), meta.size()));
    QVERIFY(cursor.isVisible());
    QCOMPARE(cursor.position(), QPoint(40, 50));
    QCOMPARE(cursor.hotspot(), QPoint(1, 2));
    QCOMPARE(cursor.size(), QSize(3, 2));
    for (int i = 0; i < 6; ++i) {
        for (int c = 0; c < 4; ++c)
            QCOMPARE(int(cursor.image()[size_t(i * 4 + c)]), (i + 1) * (order[c] + 1));
    }
}

void TestPipeWireFrames::cursorStatesFromMetadata()
{
    StreamCursor cursor;
    const Bytes meta = makeCursorMeta(SPA_VIDEO_FORMAT_RGBA, 4, 4, 512, QPoint(5, 6), QPoint(0, 0));
    QVERIFY(cursor.update(asCursor(meta), meta.size()));

    // A move without a new image keeps the image.
    Bytes move = meta;
    spa_meta_cursor moved = asCursor(meta);
    moved.position.x = 7;
    moved.bitmap_offset = 0;
    std::memcpy(move.data(), &moved, sizeof moved);
    QVERIFY(cursor.update(asCursor(move), move.size()));
    QVERIFY(cursor.isVisible());
    QCOMPARE(cursor.position(), QPoint(7, 6));
    QCOMPARE(cursor.size(), QSize(4, 4));
    QVERIFY(!cursor.update(asCursor(move), move.size()));

    // Id 0: hidden or off the stream.
    spa_meta_cursor hidden = moved;
    hidden.id = 0;
    QVERIFY(cursor.update(hidden, sizeof hidden));
    QVERIFY(!cursor.isVisible());

    // An image that claims more rows than the metadata holds is not read.
    const Bytes tooBig = makeCursorMeta(SPA_VIDEO_FORMAT_RGBA, 64, 64, 1024, QPoint(1, 1), QPoint(0, 0));
    QVERIFY(cursor.update(asCursor(tooBig), tooBig.size()));
    QVERIFY(!cursor.isVisible());
    // Nor one beyond the size limit, nor a bitmap offset past the end.
    const Bytes huge = makeCursorMeta(SPA_VIDEO_FORMAT_RGBA, StreamCursor::MaxSide + 1, 1, 8192, QPoint(1, 1),
                                      QPoint(0, 0));
    cursor.update(asCursor(meta), meta.size());
    QVERIFY(cursor.isVisible());
    cursor.update(asCursor(huge), huge.size());
    QVERIFY(!cursor.isVisible());
    spa_meta_cursor pastEnd = asCursor(meta);
    pastEnd.bitmap_offset = 4096;
    cursor.update(asCursor(meta), meta.size());
    cursor.update(pastEnd, meta.size());
    QVERIFY(cursor.isVisible());
}

void TestPipeWireFrames::overlayPaintsAndRestores()
{
    const QSize size(4, 3);
    Bytes frame(size_t(size.width() * size.height() * 4));
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (i % 4 == 3) ? 0xFF : static_cast<unsigned char>(i);
    const Bytes original = frame;
    auto pixel = [&](int x, int y) {
        const unsigned char *p = frame.data() + (y * size.width() + x) * 4;
        return Bytes(p, p + 4);
    };
    const Bytes white(4, 0xFF);

    CursorOverlay overlay;
    // Hotspot (1, 1) at (1, 1): the image covers (0, 0) to (1, 1).
    overlay.paint(frame.data(), size, whiteCursor(QPoint(1, 1)));
    QCOMPARE(pixel(0, 0), white);
    QCOMPARE(pixel(1, 1), white);
    QCOMPARE(pixel(2, 1), Bytes(original.begin() + 24, original.begin() + 28));
    // Moving puts back what the first paint covered.
    overlay.paint(frame.data(), size, whiteCursor(QPoint(3, 2)));
    QCOMPARE(pixel(0, 0), Bytes(original.begin(), original.begin() + 4));
    QCOMPARE(pixel(2, 1), white);
    QCOMPARE(pixel(3, 2), white);
    // Clipped at the corner: only the part inside was painted and is restored.
    overlay.paint(frame.data(), size, whiteCursor(QPoint(0, 0)));
    QCOMPARE(pixel(0, 0), white);
    overlay.restore(frame.data(), size);
    QCOMPARE(frame, original);
    QVERIFY(!overlay.isPainted());
}

void TestPipeWireFrames::exchangeKeepsNewestAndStops()
{
    FrameExchange exchange;
    auto fill = [](unsigned char value) {
        return [value](unsigned char *dest) { std::memset(dest, value, 2 * 1 * 4); };
    };
    exchange.putPicture(QSize(2, 1), fill(1));
    exchange.putPicture(QSize(2, 1), fill(2));

    std::vector<unsigned char> picture;
    QSize size;
    bool newPicture = false;
    StreamCursor cursor;
    QCOMPARE(exchange.take(&picture, &size, &newPicture, &cursor, 1000, {}), FrameExchange::Wait::Changed);
    QVERIFY(newPicture);
    QCOMPARE(size, QSize(2, 1));
    QCOMPARE(picture, std::vector<unsigned char>(8, 2));
    QCOMPARE(exchange.picturesPut(), uint64_t(2));
    // Nothing new: a time-out that leaves the picture alone.
    QCOMPARE(exchange.take(&picture, &size, &newPicture, &cursor, 50, {}), FrameExchange::Wait::TimedOut);
    QCOMPARE(picture, std::vector<unsigned char>(8, 2));

    // A stop from another thread ends a long wait within a step or so.
    std::atomic<bool> stop{false};
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    QElapsedTimer waited;
    waited.start();
    const FrameExchange::Wait wait =
        exchange.take(&picture, &size, &newPicture, &cursor, 30000, [&stop] { return stop.load(); });
    const qint64 ms = waited.elapsed();
    stopper.join();
    QCOMPARE(wait, FrameExchange::Wait::Stopped);
    QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));

    exchange.setFailed();
    QCOMPARE(exchange.take(&picture, &size, &newPicture, &cursor, 30000, {}), FrameExchange::Wait::Failed);
}

QTEST_GUILESS_MAIN(TestPipeWireFrames)
#include "tst_pipewireframes.moc"
