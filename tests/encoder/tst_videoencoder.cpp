/*
 * Checks the video path end to end. Pattern-generated frames in B, G, R, X byte order are
 * converted to 4:2:0 planes, encoded through the encoder's C-style functions, and decoded again by
 * H264TestDecoder, with each colour channel compared within a tolerance. GuardedBuffer puts input
 * memory just before an inaccessible page so that over-reads crash. YuvPlanes, pre-filled, exposes
 * stray writes. Further cases cover the Annex B layout, a key frame forced after a dropped packet,
 * the exact output capacity boundary, encoders that fail to open, and extreme rates.
 */
#include "FrameConverter.h"
#include "GuardedBuffer.h"
#include "H264TestDecoder.h"
#include "VideoEncoder.h"
#include "VideoEncoderParameters.h"
#include "YuvPlanes.h"

#include <QColor>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Row alignment and tail slack of the pictures the encoder converts into.
constexpr int PlaneAlign = 64;

using Pattern = std::function<QColor(int x, int y, int width, int height)>;

// Red stays at 128, green rises with y and blue rises with x, each from 0 to 255. The qMax(1, …)
// guards against a zero divisor when a side is one pixel. Example: width 161, x = 80 gives blue 80
// × 255 / 160 = 127.
QColor gradient(int x, int y, int width, int height)
{
    return QColor(128, y * 255 / qMax(1, height - 1), x * 255 / qMax(1, width - 1));
}

// Builds tight rows of width × 4 bytes in B, G, R order, with the fourth byte set to 255.
QByteArray makeFrame(int width, int height, const Pattern &pattern)
{
    QByteArray frame(width * height * 4, '\0');
    auto *p = reinterpret_cast<unsigned char *>(frame.data());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, p += 4) {
            const QColor c = pattern(x, y, width, height);
            p[0] = static_cast<unsigned char>(c.blue());
            p[1] = static_cast<unsigned char>(c.green());
            p[2] = static_cast<unsigned char>(c.red());
            p[3] = 255;
        }
    }
    return frame;
}

QByteArray makeSolid(int width, int height, const QColor &colour)
{
    return makeFrame(width, height, [colour](int, int, int, int) { return colour; });
}

// Lets unique_ptr close the encoder with closeVideoEncoder on every exit path, including the early
// return of a failed QVERIFY.
struct EncoderCloser {
    void operator()(VideoEncoder *encoder) const { closeVideoEncoder(encoder); }
};
using EncoderPtr = std::unique_ptr<VideoEncoder, EncoderCloser>;

// Input and output sizes are passed equal, so any scaling comes from the encoder's own size rules,
// such as 161 x 121 becoming 162 x 122.
EncoderPtr openEncoder(int width, int height, int bitrate = 5767168, int frameRate = 20, int gopSize = 864000,
                       float rcBufferSizeFactor = 2.0f)
{
    return EncoderPtr(openVideoEncoder(width, height, width, height, bitrate, frameRate, gopSize, 0.5f, 0.5f, 1.0f,
                                       rcBufferSizeFactor));
}

// size starts as the capacity and is overwritten by encodeVideoFrame with the byte count. The
// tests expect 0 when the packet does not fit or the encoder is not open. The bytes are copied out
// because the next call reuses the same output buffer.
QByteArray encode(VideoEncoder *encoder, const QByteArray &frame, int capacity = VideoEncoderOutputCapacity)
{
    unsigned char *out = videoEncoderOutputBuffer(encoder);
    int size = capacity;
    encodeVideoFrame(encoder, reinterpret_cast<const unsigned char *>(frame.constData()), out, &size);
    return QByteArray(reinterpret_cast<const char *>(out), size);
}

// NAL unit types in an Annex B stream (3- and 4-byte start codes).
QList<int> nalTypes(const QByteArray &stream)
{
    QList<int> types;
    // A four-byte start code 00 00 00 01 is matched at its second zero, so both forms are found.
    // The NAL type is the low five bits of the byte after 01, and i skips past that byte.
    for (int i = 0; i + 3 < stream.size(); ++i) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            types << (stream[i + 3] & 0x1f);
            i += 3;
        }
    }
    return types;
}

constexpr int NalIdr = 5;
constexpr int NalSps = 7;
constexpr int NalPps = 8;

// Largest channel difference between the decoded picture and the pattern
// sampled at the input position that maps to each decoded pixel.
int maxColourError(const QImage &decoded, int inputWidth, int inputHeight, const Pattern &pattern)
{
    int worst = 0;
    for (int y = 0; y < decoded.height(); ++y) {
        for (int x = 0; x < decoded.width(); ++x) {
            // Maps each decoded pixel back to the input by proportion, clamped to the last input
            // column. Example: decoded width 162 and input width 161, x = 161 gives 161 × 161 /
            // 162 = 160.
            const int ix = qMin(inputWidth - 1, x * inputWidth / decoded.width());
            const int iy = qMin(inputHeight - 1, y * inputHeight / decoded.height());
            const QColor want = pattern(ix, iy, inputWidth, inputHeight);
            const QColor got = decoded.pixelColor(x, y);
            worst = qMax(worst, std::abs(want.red() - got.red()));
            worst = qMax(worst, std::abs(want.green() - got.green()));
            worst = qMax(worst, std::abs(want.blue() - got.blue()));
        }
    }
    return worst;
}

} // namespace

// Registers Pattern as a metatype so it can be stored in a QTest data column.
Q_DECLARE_METATYPE(Pattern)

class TestVideoEncoder : public QObject
{
    Q_OBJECT
private slots:
    void converterStaysInFrame_data();
    void converterStaysInFrame();
    void converterReadsPictureWhereItLies_data();
    void converterReadsPictureWhereItLies();
    void repeatSendsTheLastPicture();
    void roundTrip_data();
    void roundTrip();
    void streamLayout();
    void droppedFrameForcesKeyFrame();
    void packetExactlyAtCapacityFits();
    void inertWhenNotOpened_data();
    void inertWhenNotOpened();
    void smallAndOddSizes_data();
    void smallAndOddSizes();
    void extremeRatesOpen();
};

void TestVideoEncoder::converterStaysInFrame_data()
{
    QTest::addColumn<QSize>("input");
    QTest::addColumn<QSize>("output");
    QTest::addColumn<int>("method");
    const int swscale = int(FrameConverter::Method::Swscale);
    const int libyuv = int(FrameConverter::Method::Libyuv);
    // The swscale rows change the size, scaling up to even sizes or down from 2561 x 1441. The
    // libyuv rows keep the size equal.
    QTest::newRow("swscale 1x1") << QSize(1, 1) << QSize(2, 2) << swscale;
    QTest::newRow("swscale 3x3") << QSize(3, 3) << QSize(4, 4) << swscale;
    QTest::newRow("swscale odd") << QSize(161, 121) << QSize(162, 122) << swscale;
    QTest::newRow("swscale down") << QSize(2561, 1441) << QSize(1920, 1080) << swscale;
    QTest::newRow("libyuv 1x1") << QSize(1, 1) << QSize(1, 1) << libyuv;
    QTest::newRow("libyuv odd") << QSize(161, 121) << QSize(161, 121) << libyuv;
}

// The frame ends at an inaccessible page: reading past it crashes. Every
// sample, edges included, must hold the colour (red: Y 82, U 90, V 240).
void TestVideoEncoder::converterStaysInFrame()
{
    QFETCH(QSize, input);
    QFETCH(QSize, output);
    QFETCH(int, method);
    const QByteArray frame = makeSolid(input.width(), input.height(), Qt::red);
    GuardedBuffer guarded(static_cast<size_t>(frame.size()));
    QVERIFY(guarded.data());
    std::memcpy(guarded.data(), frame.constData(), static_cast<size_t>(frame.size()));

    // Chroma is half size, rounded up: 161 gives 81 and 1 gives 1.
    const int chromaWidth = (output.width() + 1) / 2;
    const int chromaHeight = (output.height() + 1) / 2;
    // Planes laid out as av_frame_get_buffer lays them out (the encoder's
    // pictures): swscale writes whole SIMD blocks past the end of a row.
    const auto aligned = [](int width) { return (width + PlaneAlign - 1) / PlaneAlign * PlaneAlign; };
    const int strides[3] = {aligned(output.width()), aligned(chromaWidth), aligned(chromaWidth)};
    // The extra PlaneAlign bytes past the last row give room for swscale's block writes, so they
    // stay inside the buffer.
    QByteArray y(strides[0] * output.height() + PlaneAlign, '\0');
    QByteArray u(strides[1] * chromaHeight + PlaneAlign, '\0');
    QByteArray v(u.size(), '\0');
    unsigned char *const planes[3] = {reinterpret_cast<unsigned char *>(y.data()),
                                      reinterpret_cast<unsigned char *>(u.data()),
                                      reinterpret_cast<unsigned char *>(v.data())};
    FrameConverter converter(input.width(), input.height(), output.width(), output.height(),
                             FrameConverter::Method(method));
    QVERIFY(converter.isValid());
    converter.convert(guarded.data(), planes, strides);
    // Checks only each row's visible width, to within ±2. Stride padding past the width is not
    // checked.
    const auto within = [](const QByteArray &plane, int width, int height, int stride, int expected) {
        for (int row = 0; row < height; ++row) {
            const char *begin = plane.constData() + row * stride;
            if (!std::all_of(begin, begin + width, [expected](char c) {
                    return std::abs(static_cast<unsigned char>(c) - expected) <= 2;
                }))
                return false;
        }
        return true;
    };
    QVERIFY(within(y, output.width(), output.height(), strides[0], 82));
    QVERIFY(within(u, chromaWidth, chromaHeight, strides[1], 90));
    QVERIFY(within(v, chromaWidth, chromaHeight, strides[2], 240));
}

void TestVideoEncoder::converterReadsPictureWhereItLies_data()
{
    QTest::addColumn<QSize>("output");
    QTest::addColumn<bool>("rgb");
    QTest::addColumn<int>("padding");
    QTest::addColumn<QPoint>("corner");
    const QSize same(161, 121);
    const QSize scaled(120, 90);
    for (const QSize output : {same, scaled}) {
        const QByteArray method = output == same ? "libyuv" : "swscale";
        QTest::newRow(method + ", B G R, tight") << output << false << 0 << QPoint(0, 0);
        QTest::newRow(method + ", B G R, padded rows") << output << false << 7 << QPoint(0, 0);
        QTest::newRow(method + ", R G B, tight") << output << true << 0 << QPoint(0, 0);
        QTest::newRow(method + ", R G B, a window's crop") << output << true << 30 << QPoint(13, 5);
    }
}

// A stream's buffer, read where it lies (its stride, its byte order, a
// window's crop inside the monitor's picture), converts to the very bytes of
// the grabbers' tight B, G, R copy of it. The picture's last row ends at an
// inaccessible page: reading past the picture crashes.
void TestVideoEncoder::converterReadsPictureWhereItLies()
{
    QFETCH(QSize, output);
    QFETCH(bool, rgb);
    QFETCH(int, padding);
    QFETCH(QPoint, corner);
    const QSize input(161, 121);
    const QByteArray tight = makeFrame(input.width(), input.height(), gradient);
    // Example for the crop row: (13 + 161 + 30) × 4 = 816 bytes per row.
    const int stride = (corner.x() + input.width() + padding) * 4;
    // The buffer ends at the last byte of the picture's last pixel, not at the end of a full
    // stride. Example with a tight layout: 644 × 120 + 644 = 77924 bytes. Any byte read past the
    // picture hits the guard page.
    const size_t bytes =
        size_t(stride) * size_t(corner.y() + input.height() - 1) + size_t(corner.x() + input.width()) * 4;
    GuardedBuffer guarded(bytes);
    QVERIFY(guarded.data());
    // Memory outside the picture holds 0x5A, and each pixel's fourth byte is 0x17. Reading either
    // one would change the converted bytes.
    std::memset(guarded.data(), 0x5A, bytes);
    for (int y = 0; y < input.height(); ++y) {
        const unsigned char *from = reinterpret_cast<const unsigned char *>(tight.constData()) + y * input.width() * 4;
        unsigned char *to = guarded.data() + size_t(corner.y() + y) * size_t(stride) + size_t(corner.x()) * 4;
        for (int x = 0; x < input.width(); ++x, from += 4, to += 4) {
            // For the R, G, B layout, bytes 0 and 2 are swapped. Green stays in the middle.
            to[0] = rgb ? from[2] : from[0];
            to[1] = from[1];
            to[2] = rgb ? from[0] : from[2];
            to[3] = 0x17;
        }
    }
    PictureView picture;
    picture.data = guarded.data() + size_t(corner.y()) * size_t(stride) + size_t(corner.x()) * 4;
    picture.stride = stride;
    picture.size = input;
    picture.order = rgb ? PictureSource::Order::Rgb : PictureSource::Order::Bgr;

    // Two converters with identical settings, so their outputs can differ only by the source they
    // read.
    FrameConverter lying(input.width(), input.height(), output.width(), output.height());
    FrameConverter copied(input.width(), input.height(), output.width(), output.height());
    QVERIFY(lying.isValid());
    YuvPlanes fromBuffer(output), fromCopy(output);
    lying.convert(picture, fromBuffer.planes, fromBuffer.strides);
    copied.convert(reinterpret_cast<const unsigned char *>(tight.constData()), fromCopy.planes, fromCopy.strides);
    QVERIFY(fromBuffer == fromCopy);
    // The copy the grabbers make of it is the tight picture.
    QByteArray copy(tight.size(), '\0');
    // copyTo must produce the tight B, G, R copy with the fourth byte forced to 0xFF, even though
    // the source held 0x17. makeFrame also writes 255 there, which makes the whole copy equal to
    // tight.
    QVERIFY(picture.copyTo(reinterpret_cast<unsigned char *>(copy.data())));
    for (int i = 3; i < copy.size(); i += 4)
        QCOMPARE(uchar(copy[i]), uchar(0xFF));
    QVERIFY(copy == tight);
}

// A still stream sends its last picture again without converting it anew:
// the picture's memory went back to the stream after the conversion.
void TestVideoEncoder::repeatSendsTheLastPicture()
{
    EncoderPtr encoder = openEncoder(160, 120);
    H264TestDecoder decoder(videoEncoderGlobalHeader(encoder.get()));
    unsigned char *out = videoEncoderOutputBuffer(encoder.get());
    int size = VideoEncoderOutputCapacity;
    // Before any picture has been converted, encodeConvertedFrame writes nothing and sets size to
    // 0.
    encodeConvertedFrame(encoder.get(), out, &size);
    QCOMPARE(size, 0);

    QByteArray red = makeSolid(160, 120, Qt::red);
    const auto view = [](const QByteArray &frame, const QSize &size) {
        return PictureView::tight(reinterpret_cast<const unsigned char *>(frame.constData()), size);
    };
    QVERIFY(convertVideoFrame(encoder.get(), view(red, QSize(160, 120))));
    // Clearing the source after conversion shows that the following encodes use the converted
    // picture, not the caller's memory.
    red.fill('\0');
    const Pattern redPattern = [](int, int, int, int) { return QColor(Qt::red); };
    for (int round = 0; round < 3; ++round) {
        size = VideoEncoderOutputCapacity;
        encodeConvertedFrame(encoder.get(), out, &size);
        QVERIFY(size > 0);
        const QImage decoded = decoder.decode(QByteArray(reinterpret_cast<const char *>(out), size));
        QVERIFY(!decoded.isNull());
        QVERIFY2(maxColourError(decoded, 160, 120, redPattern) <= 10, qPrintable(QString::number(round)));
    }
    // A picture of another size is not converted; the last one stays.
    const QByteArray green = makeSolid(80, 60, Qt::green);
    // The 80 x 60 picture does not match the encoder's 160 x 120 input, so conversion returns
    // false and the red picture is encoded again.
    QVERIFY(!convertVideoFrame(encoder.get(), view(green, QSize(80, 60))));
    size = VideoEncoderOutputCapacity;
    encodeConvertedFrame(encoder.get(), out, &size);
    QVERIFY(maxColourError(decoder.decode(QByteArray(reinterpret_cast<const char *>(out), size)), 160, 120, redPattern)
            <= 10);
}

void TestVideoEncoder::roundTrip_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Pattern>("pattern");
    QTest::addColumn<int>("tolerance");
    const struct {
        const char *name;
        QColor colour;
    } colours[] = {
        {"black", Qt::black},      {"white", Qt::white},     {"red", Qt::red},
        {"green", Qt::green},      {"blue", Qt::blue},       {"orange", QColor(255, 128, 0)},
        {"grey", QColor(128, 128, 128)},
    };
    // 320 x 240 converts without scaling; 161 x 121 is scaled to even 162 x 122.
    for (const QSize size : {QSize(320, 240), QSize(161, 121)}) {
        const QByteArray suffix = QByteArray(" ") + QByteArray::number(size.width());
        for (const auto &c : colours) {
            const QColor colour = c.colour;
            // Row names join the colour and the width, for example "red 161".
            QTest::newRow(QByteArray(c.name).append(suffix).constData())
                << size << Pattern([colour](int, int, int, int) { return colour; }) << 10;
        }
        // Solid colours must come back within 10 per channel. The gradient, whose values change
        // along both axes, is allowed 24.
        QTest::newRow(QByteArray("gradient").append(suffix).constData()) << size << Pattern(gradient) << 24;
    }
}

void TestVideoEncoder::roundTrip()
{
    QFETCH(QSize, size);
    QFETCH(Pattern, pattern);
    QFETCH(int, tolerance);
    EncoderPtr encoder = openEncoder(size.width(), size.height());
    QVERIFY(videoEncoderIsOpen(encoder.get()));
    H264TestDecoder decoder(videoEncoderGlobalHeader(encoder.get()));
    QVERIFY(decoder.isOpen());
    const QByteArray frame = makeFrame(size.width(), size.height(), pattern);
    QImage decoded;
    // Encodes the same frame three times, and every packet must be non-empty. Only the picture
    // from the last packet is measured.
    for (int i = 0; i < 3; ++i) {
        const QByteArray encoded = encode(encoder.get(), frame);
        QVERIFY(!encoded.isEmpty());
        decoded = decoder.decode(encoded);
    }
    // The decoded size must match both the encoder's reported size and videoEncodedSize for the
    // same input and output sizes.
    QCOMPARE(decoded.size(),
             QSize(videoEncoderEncodedWidth(encoder.get()), videoEncoderEncodedHeight(encoder.get())));
    QCOMPARE(decoded.size(), videoEncodedSize(size.width(), size.height(), size.width(), size.height()));
    QVERIFY2(maxColourError(decoded, size.width(), size.height(), pattern) <= tolerance,
             qPrintable(QString::number(maxColourError(decoded, size.width(), size.height(), pattern))));
}

void TestVideoEncoder::streamLayout()
{
    EncoderPtr encoder = openEncoder(320, 240);
    const QByteArray header = videoEncoderGlobalHeader(encoder.get());
    // The global header opens with a four-byte start code and must carry both the SPS and the PPS.
    QVERIFY(header.startsWith(QByteArray("\0\0\0\1", 4)));
    QVERIFY(nalTypes(header).contains(NalSps));
    QVERIFY(nalTypes(header).contains(NalPps));

    // The first frame opens with the encoder's SEI behind a three-byte start
    // code; the picture itself starts at the first four-byte one.
    const QByteArray longStartCode("\0\0\0\1", 4);
    const QByteArray first = encode(encoder.get(), makeSolid(320, 240, Qt::red));
    // The first frame's SEI sits behind a three-byte code, so indexOf lands on the first four-byte
    // code, where the IDR picture must start.
    const int picture = first.indexOf(longStartCode);
    QVERIFY(picture >= 0);
    QCOMPARE(nalTypes(first.mid(picture)).first(), NalIdr);
    const QByteArray second = encode(encoder.get(), makeSolid(320, 240, Qt::green));
    // With gopSize 864000, the second frame starts directly at a four-byte code and must not be an
    // IDR.
    QVERIFY(second.startsWith(longStartCode));
    QVERIFY(!nalTypes(second).contains(NalIdr));
}

void TestVideoEncoder::droppedFrameForcesKeyFrame()
{
    EncoderPtr encoder = openEncoder(160, 120);
    H264TestDecoder decoder(videoEncoderGlobalHeader(encoder.get()));
    QVERIFY(!decoder.decode(encode(encoder.get(), makeSolid(160, 120, Qt::red))).isNull());

    // A capacity of 1 byte cannot hold the green packet, so encode returns empty and the decoder
    // never sees that frame.
    QVERIFY(encode(encoder.get(), makeSolid(160, 120, Qt::green), 1).isEmpty());

    const Pattern blue = [](int, int, int, int) { return QColor(Qt::blue); };
    // The frame after the drop must contain an IDR, so the decoder can show the blue picture
    // without the missing green one.
    const QByteArray recovery = encode(encoder.get(), makeSolid(160, 120, Qt::blue));
    QVERIFY(nalTypes(recovery).contains(NalIdr));
    const QImage decoded = decoder.decode(recovery);
    QVERIFY(!decoded.isNull());
    QVERIFY(maxColourError(decoded, 160, 120, blue) <= 10);

    const QByteArray next = encode(encoder.get(), makeSolid(160, 120, Qt::blue));
    QVERIFY(!next.isEmpty());
    // Only one key frame is forced: the next frame is again not an IDR.
    QVERIFY(!nalTypes(next).contains(NalIdr));
}

void TestVideoEncoder::packetExactlyAtCapacityFits()
{
    const QByteArray frame = makeFrame(160, 120, gradient);
    EncoderPtr probe = openEncoder(160, 120);
    // needed comes from a fresh encoder. Each check below also opens a fresh encoder and encodes
    // the same first frame, so each would produce a packet of the same size.
    const int needed = encode(probe.get(), frame).size();
    QVERIFY(needed > 0);

    EncoderPtr exact = openEncoder(160, 120);
    QCOMPARE(encode(exact.get(), frame, needed).size(), needed);
    EncoderPtr short1 = openEncoder(160, 120);
    // One byte short of needed means the packet does not fit, and nothing is returned.
    QCOMPARE(encode(short1.get(), frame, needed - 1).size(), 0);
}

void TestVideoEncoder::inertWhenNotOpened_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("empty") << QSize(0, 0);
    QTest::newRow("negative") << QSize(-4, 16);
}

void TestVideoEncoder::inertWhenNotOpened()
{
    QFETCH(QSize, size);
    EncoderPtr encoder = openEncoder(size.width(), size.height());
    // Opening with a 0 x 0 or negative size still returns an object. It reports not open, gives an
    // empty header but a usable output buffer, and encoding any frame yields 0 bytes.
    QVERIFY(encoder);
    QVERIFY(!videoEncoderIsOpen(encoder.get()));
    QVERIFY(videoEncoderGlobalHeader(encoder.get()).isEmpty());
    QVERIFY(videoEncoderOutputBuffer(encoder.get()));
    QCOMPARE(encode(encoder.get(), makeSolid(16, 16, Qt::red)).size(), 0);
}

void TestVideoEncoder::smallAndOddSizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1x1") << QSize(1, 1);
    QTest::newRow("2x2") << QSize(2, 2);
    QTest::newRow("3x5") << QSize(3, 5);
    QTest::newRow("17x9") << QSize(17, 9);
    QTest::newRow("1366x1") << QSize(1366, 1);
}

void TestVideoEncoder::smallAndOddSizes()
{
    QFETCH(QSize, size);
    EncoderPtr encoder = openEncoder(size.width(), size.height());
    QVERIFY(videoEncoderIsOpen(encoder.get()));
    const QSize encoded(videoEncoderEncodedWidth(encoder.get()), videoEncoderEncodedHeight(encoder.get()));
    // Even 1 x 1, 3 x 5 and 1366 x 1 inputs must encode at even dimensions, and the decoded
    // picture must have exactly that size.
    QCOMPARE(encoded.width() % 2, 0);
    QCOMPARE(encoded.height() % 2, 0);
    H264TestDecoder decoder(videoEncoderGlobalHeader(encoder.get()));
    const QImage decoded = decoder.decode(encode(encoder.get(), makeSolid(size.width(), size.height(), Qt::white)));
    QCOMPARE(decoded.size(), encoded);
}

void TestVideoEncoder::extremeRatesOpen()
{
    for (const int frameRate : {1000000, INT_MAX}) {
        // Uses INT_MAX as the bitrate, with frame rates of 1000000 and INT_MAX and the GOP size
        // defaultVideoGopSize gives for each. The encoder must still open and produce packets for
        // two frames in a row.
        EncoderPtr encoder = openEncoder(64, 48, INT_MAX, frameRate, defaultVideoGopSize(frameRate), 2.0f);
        QVERIFY(videoEncoderIsOpen(encoder.get()));
        QVERIFY(!encode(encoder.get(), makeSolid(64, 48, Qt::red)).isEmpty());
        QVERIFY(!encode(encoder.get(), makeSolid(64, 48, Qt::blue)).isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestVideoEncoder)
#include "tst_videoencoder.moc"
