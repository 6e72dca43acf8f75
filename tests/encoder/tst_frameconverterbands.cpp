// Banded conversion on the converter's thread pool gives the very bytes of
// one conversion over the whole frame, for sizes that split unevenly, and
// the pool runs every band of every job exactly once.
#include "BandPool.h"
#include "FrameConverter.h"
#include "YuvPlanes.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {

// Noise, so that a band written to the wrong rows cannot match by chance.
std::vector<unsigned char> noiseFrame(int width, int height, unsigned seed)
{
    std::vector<unsigned char> frame(size_t(width) * height * 4);
    std::mt19937 random(seed);
    for (unsigned char &byte : frame)
        byte = static_cast<unsigned char>(random());
    return frame;
}

YuvPlanes convert(const std::vector<unsigned char> &frame, int width, int height, int bands)
{
    FrameConverter converter(width, height, width, height, FrameConverter::Method::Libyuv, bands);
    YuvPlanes picture(QSize(width, height));
    converter.convert(frame.data(), picture.planes, picture.strides);
    return picture;
}

} // namespace

class TestFrameConverterBands : public QObject
{
    Q_OBJECT
private slots:
    void bandsMatchOneCall_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("bands");
        QTest::addColumn<int>("expectedBands");
        QTest::newRow("1080p, 4 bands") << QSize(1920, 1080) << 4 << 4;
        QTest::newRow("1080p, 3 bands") << QSize(1920, 1080) << 3 << 3;
        QTest::newRow("odd sizes, odd last band") << QSize(1365, 767) << 4 << 4;
        QTest::newRow("small, last band short and odd") << QSize(161, 121) << 4 << 4;
        QTest::newRow("uneven split into 3") << QSize(161, 121) << 3 << 3;
        QTest::newRow("narrow, 7 bands") << QSize(7, 1081) << 7 << 7;
        QTest::newRow("one column") << QSize(1, 97) << 2 << 2;
        QTest::newRow("odd width, 2 bands") << QSize(33, 65) << 2 << 2;
        QTest::newRow("too few rows for bands") << QSize(2, 2) << 4 << 1;
        QTest::newRow("bands kept to a minimum height") << QSize(64, 70) << 8 << 3;
    }

    void bandsMatchOneCall()
    {
        QFETCH(QSize, size);
        QFETCH(int, bands);
        QFETCH(int, expectedBands);
        const std::vector<unsigned char> frame = noiseFrame(size.width(), size.height(), 7u + unsigned(size.height()));
        FrameConverter banded(size.width(), size.height(), size.width(), size.height(),
                              FrameConverter::Method::Libyuv, bands);
        QVERIFY(banded.isValid());
        QCOMPARE(banded.bands(), expectedBands);
        const YuvPlanes single = convert(frame, size.width(), size.height(), 1);
        // Repeated, as the pool is reused for every frame.
        for (int round = 0; round < 3; ++round) {
            YuvPlanes picture(size);
            banded.convert(frame.data(), picture.planes, picture.strides);
            QVERIFY2(picture == single, qPrintable(QStringLiteral("round %1").arg(round)));
        }
    }

    // Frames straight from the X server's shared memory carry an undefined
    // fourth byte; it must not reach the picture.
    void fourthByteIgnored()
    {
        const int width = 1921;
        const int height = 1081;
        std::vector<unsigned char> frame = noiseFrame(width, height, 3);
        const YuvPlanes undefined = convert(frame, width, height, 0);
        for (size_t i = 3; i < frame.size(); i += 4)
            frame[i] = 0xFF;
        QVERIFY(convert(frame, width, height, 0) == undefined);
    }

    void poolRunsEveryBandOnce_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("count");
        QTest::newRow("no helpers") << 0 << 5;
        QTest::newRow("fewer bands than threads") << 3 << 2;
        QTest::newRow("as many as threads") << 3 << 4;
        QTest::newRow("more bands than threads") << 2 << 17;
    }

    void poolRunsEveryBandOnce()
    {
        QFETCH(int, threads);
        QFETCH(int, count);
        BandPool pool(threads);
        QCOMPARE(pool.width(), threads + 1);
        for (int job = 0; job < 200; ++job) {
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            pool.run(count, [&](int band) { runs[size_t(band)].fetch_add(1); });
            for (int band = 0; band < count; ++band)
                QCOMPARE(runs[size_t(band)].load(), 1);
        }
    }

    // The helpers only ever wait for work, so ending the pool is immediate.
    void poolEndsPromptly()
    {
        const auto start = std::chrono::steady_clock::now();
        {
            BandPool pool(4);
            pool.run(4, [](int) {});
        }
        {
            BandPool idle(4);
        }
        QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
    }
};

QTEST_GUILESS_MAIN(TestFrameConverterBands)
#include "tst_frameconverterbands.moc"
