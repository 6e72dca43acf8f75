// The parts of the PipeWire grabber that need no compositor: which stream
// buffers carry a picture and where it lies (a window's stream sends the
// window as the crop region of monitor-sized buffers, and many buffers
// empty), copying a stream buffer's picture into the grabbers' layout, reading the pointer
// from stream metadata, drawing it in and out, and the hand-over of the
// newest picture between threads.
#include "BufferPicture.h"
#include "CursorOverlay.h"
#include "FrameExchange.h"
#include "PictureCopy.h"
#include "StreamCursor.h"

#include <spa/buffer/buffer.h>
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

// A stream buffer as PipeWire maps it: one data plane of a Width x Height
// picture, a header and, when asked for, a crop region.
struct FakeBuffer
{
    static constexpr int Width = 8;
    static constexpr int Height = 6;

    Bytes memory = Bytes(size_t(Width * Height * 4), 0x40);
    spa_chunk chunk{0, uint32_t(Width * Height * 4), Width * 4, 0};
    spa_data data{};
    spa_meta_header header{};
    spa_meta_region region{};
    spa_meta metas[2]{};
    spa_buffer buffer{};

    explicit FakeBuffer(bool withRegion)
    {
        data.type = SPA_DATA_MemFd;
        data.maxsize = uint32_t(memory.size());
        data.data = memory.data();
        data.chunk = &chunk;
        metas[0] = spa_meta{SPA_META_Header, sizeof header, &header};
        metas[1] = spa_meta{SPA_META_VideoCrop, sizeof region, &region};
        buffer.n_metas = withRegion ? 2 : 1;
        buffer.metas = metas;
        buffer.n_datas = 1;
        buffer.datas = &data;
    }
};

// One of a stream's buffers as the test holds it: a width x 1 BGRx picture
// whose bytes are all value.
class StreamBuffer
{
public:
    StreamBuffer(int width, unsigned char value)
        : m_memory(size_t(width) * 4, value)
    {
        picture.buffer = this;
        picture.source.data = m_memory.data();
        picture.source.bytes = m_memory.size();
        picture.source.stride = width * 4;
        picture.source.width = width;
        picture.source.height = 1;
        picture.area = QRect(0, 0, width, 1);
    }
    StreamBuffer(const StreamBuffer &) = delete;
    StreamBuffer &operator=(const StreamBuffer &) = delete;

    FrameExchange::Buffer buffer() { return this; }
    // The stream reuses or frees the memory.
    void poison() { std::fill(m_memory.begin(), m_memory.end(), 0); }

    FrameExchange::Picture picture;

private:
    Bytes m_memory;
};

// What a copy of StreamBuffer(width, value) gives: B, G, R, opaque.
Bytes copied(int width, unsigned char value)
{
    Bytes bytes;
    for (int x = 0; x < width; ++x)
        bytes.insert(bytes.end(), {value, value, value, 0xFF});
    return bytes;
}

} // namespace

class TestPipeWireFrames : public QObject
{
    Q_OBJECT

private slots:
    void findsBufferPicture_data();
    void findsBufferPicture();
    void copiesPicture_data();
    void copiesPicture();
    void refusesAreaBeyondBuffer();
    void readsCursorImage_data();
    void readsCursorImage();
    void cursorStatesFromMetadata();
    void overlayPaintsAndRestores();
    void exchangeKeepsNewestAndStops();
    void exchangeWakesForPictures_data();
    void exchangeWakesForPictures();
    void exchangeLendsBuffers();
    void forgetWaitsForTheCopy();
    void borrowedBufferStaysOutUntilGivenBack();
    void exchangeEndWakesTheTaker();
};

void TestPipeWireFrames::findsBufferPicture_data()
{
    QTest::addColumn<bool>("cropped");    // a window's stream
    QTest::addColumn<bool>("withRegion"); // the buffer has crop metadata
    QTest::addColumn<QRect>("region");    // x, y, width, height as sent
    QTest::addColumn<QString>("fault");   // what else is wrong with the buffer
    QTest::addColumn<QRect>("area");      // empty: no picture

    const QRect whole(0, 0, FakeBuffer::Width, FakeBuffer::Height);
    const QRect none;
    QTest::newRow("monitor, no region") << false << false << QRect() << QString() << whole;
    // mutter leaves a monitor's region empty.
    QTest::newRow("monitor, empty region") << false << true << QRect() << QString() << whole;
    QTest::newRow("window: its region") << true << true << QRect(0, 0, 3, 2) << QString() << QRect(0, 0, 3, 2);
    QTest::newRow("window: region off the corner") << true << true << QRect(2, 1, 4, 3) << QString()
                                                   << QRect(2, 1, 4, 3);
    QTest::newRow("window: region past the edge is clipped")
        << true << true << QRect(6, 4, 10, 10) << QString() << QRect(6, 4, 2, 2);
    QTest::newRow("window: region wider than any buffer") << true << true << QRect(0, 0, -1, -1) << QString()
                                                          << whole;
    QTest::newRow("window: region outside the buffer") << true << true << QRect(20, 20, 3, 2) << QString() << none;
    QTest::newRow("window: empty region") << true << true << QRect() << QString() << none;
    // A compositor that sends the window at its own size.
    QTest::newRow("window, no region") << true << false << QRect() << QString() << whole;
    QTest::newRow("window: empty chunk") << true << true << QRect(0, 0, 3, 2) << "empty chunk" << none;
    QTest::newRow("window: corrupted chunk") << true << true << QRect(0, 0, 3, 2) << "corrupted chunk" << none;
    QTest::newRow("corrupted header") << false << false << QRect() << "corrupted header" << none;
    QTest::newRow("no mapped data") << false << false << QRect() << "no data" << none;
    QTest::newRow("chunk offset past the picture") << false << false << QRect() << "offset" << none;
}

// Which buffers of a stream carry a picture, and which part of each is it.
void TestPipeWireFrames::findsBufferPicture()
{
    QFETCH(bool, cropped);
    QFETCH(bool, withRegion);
    QFETCH(QRect, region);
    QFETCH(QString, fault);
    QFETCH(QRect, area);

    FakeBuffer fake(withRegion);
    fake.region.region.position.x = region.x();
    fake.region.region.position.y = region.y();
    // -1: the largest size the metadata can say.
    fake.region.region.size.width = region.width() < 0 ? UINT32_MAX : uint32_t(qMax(region.width(), 0));
    fake.region.region.size.height = region.height() < 0 ? UINT32_MAX : uint32_t(qMax(region.height(), 0));
    if (fault == "empty chunk")
        fake.chunk.size = 0;
    else if (fault == "corrupted chunk")
        fake.chunk.flags = SPA_CHUNK_FLAG_CORRUPTED;
    else if (fault == "corrupted header")
        fake.header.flags = SPA_META_HEADER_FLAG_CORRUPTED;
    else if (fault == "no data")
        fake.data.data = nullptr;
    else if (fault == "offset")
        fake.chunk.offset = 4;

    const std::optional<BufferPicture> picture = BufferPicture::of(
        fake.buffer, QSize(FakeBuffer::Width, FakeBuffer::Height), PictureSource::Order::Bgr, cropped);
    QCOMPARE(picture.has_value(), !area.isEmpty());
    if (!picture)
        return;
    QCOMPARE(picture->area, area);
    QCOMPARE(picture->source.data, fake.memory.data());
    QCOMPARE(picture->source.stride, FakeBuffer::Width * 4);
}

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
    StreamBuffer first(2, 1), second(2, 2);
    QCOMPARE(exchange.putPicture(first.picture), FrameExchange::Buffer(nullptr));
    // The picture it replaces, never taken, goes back at once.
    QCOMPARE(exchange.putPicture(second.picture), first.buffer());

    Bytes picture;
    QSize size;
    bool newPicture = false;
    StreamCursor cursor;
    QCOMPARE(exchange.take(&picture, &size, &newPicture, &cursor, true, 1000, {}), FrameExchange::Wait::Changed);
    QVERIFY(newPicture);
    QCOMPARE(size, QSize(2, 1));
    QCOMPARE(picture, copied(2, 2));
    QCOMPARE(exchange.picturesPut(), uint64_t(2));
    // Nothing new: a time-out that leaves the picture alone.
    QCOMPARE(exchange.take(&picture, &size, &newPicture, &cursor, true, 50, {}), FrameExchange::Wait::TimedOut);
    QCOMPARE(picture, copied(2, 2));

    // A stop from another thread ends a long wait within a step or so.
    std::atomic<bool> stop{false};
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    QElapsedTimer waited;
    waited.start();
    const FrameExchange::Wait wait =
        exchange.take(&picture, &size, &newPicture, &cursor, true, 30000, [&stop] { return stop.load(); });
    const qint64 ms = waited.elapsed();
    stopper.join();
    QCOMPARE(wait, FrameExchange::Wait::Stopped);
    QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));

    exchange.setFailed();
    QCOMPARE(exchange.take(&picture, &size, &newPicture, &cursor, true, 30000, {}), FrameExchange::Wait::Failed);
}

// A pointer that moves beside the picture (sent to the receiver on its own)
// is no new picture: only damage, or a move of a pointer drawn into the
// picture, ends the wait. The pointer is handed over either way.
void TestPipeWireFrames::exchangeWakesForPictures_data()
{
    QTest::addColumn<bool>("damage");
    QTest::addColumn<bool>("pointerMoved");
    QTest::addColumn<bool>("pointerDrawn");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("newPicture");

    QTest::newRow("damage, pointer beside") << true << false << false << true << true;
    QTest::newRow("damage, pointer drawn") << true << false << true << true << true;
    QTest::newRow("pointer moves beside a still picture") << false << true << false << false << false;
    QTest::newRow("pointer drawn moves over a still picture") << false << true << true << true << false;
    QTest::newRow("damage and a move, pointer beside") << true << true << false << true << true;
    QTest::newRow("damage and a move, pointer drawn") << true << true << true << true << true;
}

void TestPipeWireFrames::exchangeWakesForPictures()
{
    QFETCH(bool, damage);
    QFETCH(bool, pointerMoved);
    QFETCH(bool, pointerDrawn);
    QFETCH(bool, changed);
    QFETCH(bool, newPicture);

    FrameExchange exchange;
    StreamBuffer still(1, 1), changedPicture(1, 2);
    Bytes picture;
    QSize size;
    bool taken = false;
    StreamCursor cursor;
    // The first picture is taken: what follows is measured against a still screen.
    exchange.putPicture(still.picture);
    QCOMPARE(exchange.take(&picture, &size, &taken, &cursor, pointerDrawn, 1000, {}), FrameExchange::Wait::Changed);

    if (damage)
        exchange.putPicture(changedPicture.picture);
    if (pointerMoved)
        exchange.putCursor(whiteCursor(QPoint(9, 8)));
    const FrameExchange::Wait wait = exchange.take(&picture, &size, &taken, &cursor, pointerDrawn, 100, {});
    QCOMPARE(wait, changed ? FrameExchange::Wait::Changed : FrameExchange::Wait::TimedOut);
    QCOMPARE(taken, newPicture);
    QCOMPARE(picture, copied(1, damage ? 2 : 1));
    QCOMPARE(cursor.isVisible(), pointerMoved);
    if (pointerMoved)
        QCOMPARE(cursor.position(), QPoint(9, 8));
    // Whatever was there has been taken: the next wait is a time-out.
    QCOMPARE(exchange.take(&picture, &size, &taken, &cursor, true, 50, {}), FrameExchange::Wait::TimedOut);
}

// Which of the stream's buffers the exchange keeps and when each goes back:
// the one taken goes back as soon as it is copied (a compositor that draws
// only on a change drops a picture it has no free buffer for), one replaced
// before it was taken goes back uncopied, and one the stream takes back is
// never read or given back again.
void TestPipeWireFrames::exchangeLendsBuffers()
{
    FrameExchange exchange;
    StreamBuffer a(2, 1), b(2, 2), c(3, 3), d(2, 4);
    Bytes picture;
    QSize size;
    bool taken = false;
    StreamCursor cursor;
    auto take = [&](int timeoutMs) { return exchange.take(&picture, &size, &taken, &cursor, false, timeoutMs, {}); };

    exchange.putPicture(a.picture);
    QVERIFY(exchange.returned().empty());
    QCOMPARE(take(1000), FrameExchange::Wait::Changed);
    QCOMPARE(picture, copied(2, 1));
    QCOMPARE(exchange.returned(), std::vector<FrameExchange::Buffer>{a.buffer()});
    QVERIFY(exchange.returned().empty());

    // Replaced before it was taken: back at once, never copied.
    exchange.putPicture(b.picture);
    QCOMPARE(exchange.putPicture(d.picture), b.buffer());
    b.poison();
    QCOMPARE(take(1000), FrameExchange::Wait::Changed);
    QCOMPARE(picture, copied(2, 4));
    QCOMPARE(exchange.returned(), std::vector<FrameExchange::Buffer>{d.buffer()});

    // The stream takes back the one not yet taken (new buffers for a new
    // format, or the stream's end): there is nothing to take, and the picture
    // taken before stays.
    exchange.putPicture(c.picture);
    exchange.forget(c.buffer());
    c.poison();
    QCOMPARE(take(50), FrameExchange::Wait::TimedOut);
    QCOMPARE(picture, copied(2, 4));
    QCOMPARE(size, QSize(2, 1));
    QVERIFY(exchange.returned().empty());

    // Taken back after the copy, before the stream had it: not given back.
    exchange.putPicture(a.picture);
    QCOMPARE(take(1000), FrameExchange::Wait::Changed);
    exchange.forget(a.buffer());
    QVERIFY(exchange.returned().empty());
}

// The stream taking a buffer back while the taker copies from it waits for
// the copy: the memory goes (here: is overwritten) only after forget
// returns, and a picture the taker got is never part old, part new.
void TestPipeWireFrames::forgetWaitsForTheCopy()
{
    const int width = 1920 * 1080;
    for (int round = 0; round < 30; ++round) {
        FrameExchange exchange;
        StreamBuffer big(width, 9);
        Bytes picture;
        QSize size;
        bool taken = false;
        StreamCursor cursor;
        std::thread taker([&] { exchange.take(&picture, &size, &taken, &cursor, false, 300, {}); });
        exchange.putPicture(big.picture);
        std::this_thread::sleep_for(std::chrono::microseconds(300 * (round % 10)));
        exchange.forget(big.buffer());
        big.poison();
        taker.join();
        if (taken)
            QVERIFY2(picture == copied(width, 9), qPrintable(QStringLiteral("round %1").arg(round)));
        QVERIFY(exchange.returned().empty());
    }
}

// A borrowed picture is read where it lies: its buffer is out of the stream
// until it is given back (by giveBack or the next borrow), and the stream
// taking it back for good waits for that, so the memory never goes while
// the taker reads it.
void TestPipeWireFrames::borrowedBufferStaysOutUntilGivenBack()
{
    FrameExchange exchange;
    StreamBuffer a(2, 1), b(2, 2);
    FrameExchange::Picture lent;
    bool newPicture = false;
    StreamCursor cursor;

    exchange.putPicture(a.picture);
    QCOMPARE(exchange.borrow(&lent, &newPicture, &cursor, false, 1000, {}), FrameExchange::Wait::Changed);
    QVERIFY(newPicture);
    QCOMPARE(lent.buffer, a.buffer());
    QVERIFY(exchange.returned().empty());
    exchange.giveBack();
    QCOMPARE(exchange.returned(), std::vector<FrameExchange::Buffer>{a.buffer()});
    exchange.giveBack();
    QVERIFY(exchange.returned().empty());

    // The next borrow gives back what the last one lent, even when it times out.
    exchange.putPicture(b.picture);
    QCOMPARE(exchange.borrow(&lent, &newPicture, &cursor, false, 1000, {}), FrameExchange::Wait::Changed);
    QCOMPARE(exchange.borrow(&lent, &newPicture, &cursor, false, 50, {}), FrameExchange::Wait::TimedOut);
    QVERIFY(!newPicture);
    QCOMPARE(exchange.returned(), std::vector<FrameExchange::Buffer>{b.buffer()});

    // forget of a lent buffer returns only once it is given back.
    exchange.putPicture(a.picture);
    QCOMPARE(exchange.borrow(&lent, &newPicture, &cursor, false, 1000, {}), FrameExchange::Wait::Changed);
    std::atomic<bool> forgotten{false};
    std::thread stream([&] {
        exchange.forget(a.buffer());
        forgotten = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QVERIFY(!forgotten.load());
    QCOMPARE(Bytes(lent.source.data, lent.source.data + 8), Bytes(8, 1));
    exchange.giveBack();
    stream.join();
    QVERIFY(forgotten.load());
    // Taken back for good: not handed to the stream again.
    QVERIFY(exchange.returned().empty());
}

// The producer ending the stream (its node removed) wakes a taker that
// waits at once, says why, and keeps the first reason; a failure that comes
// after still goes before it.
void TestPipeWireFrames::exchangeEndWakesTheTaker()
{
    FrameExchange exchange;
    StreamBuffer only(1, 7);
    exchange.putPicture(only.picture);
    std::thread ender([&exchange] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        exchange.setEnded("the node was removed");
        exchange.setEnded("a later reason");
    });
    Bytes picture;
    QSize size;
    bool newPicture = false;
    StreamCursor cursor;
    QCOMPARE(exchange.take(&picture, &size, &newPicture, &cursor, true, 30000, {}), FrameExchange::Wait::Changed);
    QElapsedTimer waited;
    waited.start();
    const FrameExchange::Wait wait = exchange.take(&picture, &size, &newPicture, &cursor, true, 30000, {});
    const qint64 ms = waited.elapsed();
    ender.join();
    QCOMPARE(wait, FrameExchange::Wait::Ended);
    QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
    QCOMPARE(QString::fromLatin1(exchange.endReason()), QStringLiteral("the node was removed"));
    // The picture taken before the end stays.
    QCOMPARE(picture, copied(1, 7));
    exchange.setFailed();
    QCOMPARE(exchange.take(&picture, &size, &newPicture, &cursor, true, 30000, {}), FrameExchange::Wait::Failed);
}

QTEST_GUILESS_MAIN(TestPipeWireFrames)
#include "tst_pipewireframes.moc"
