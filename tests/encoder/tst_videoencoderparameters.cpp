/*
 * Data-driven Qt tests for the encoder parameter helpers: each _data slot lists rows of inputs and
 * expected results, and its paired slot fetches one row at a time and compares the helper's return
 * value. encodedSize covers frame sizing, gopSize the GOP length and its clamp, and rate the
 * scaling of a bitrate by a float factor.
 */
#include "VideoEncoderParameters.h"

#include <QtTest>

#include <climits>
#include <limits>

class TestVideoEncoderParameters : public QObject
{
    Q_OBJECT
private slots:
    void encodedSize_data();
    void encodedSize();
    void gopSize_data();
    void gopSize();
    void rate_data();
    void rate();
};

// The rows expect a size that fits within 1920 on the long side and 1080 on the short side, aspect
// kept, then rounded up to even. For example, 1600×2560 scales by 1080/1600 = 0.675 to 1080×1728,
// 3840×1080 scales by 0.5 to 1920×540, and 1365×767 becomes 1366×768.
void TestVideoEncoderParameters::encodedSize_data()
{
    QTest::addColumn<QSize>("input");
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("full hd") << QSize(1920, 1080) << QSize(1920, 1080) << QSize(1920, 1080);
    QTest::newRow("1440p") << QSize(2560, 1440) << QSize(2560, 1440) << QSize(1920, 1080);
    QTest::newRow("two screens") << QSize(3840, 1080) << QSize(3840, 1080) << QSize(1920, 540);
    QTest::newRow("portrait at limit") << QSize(1080, 1920) << QSize(1080, 1920) << QSize(1080, 1920);
    QTest::newRow("portrait large") << QSize(1600, 2560) << QSize(1600, 2560) << QSize(1080, 1728);
    QTest::newRow("16:10 large") << QSize(2560, 1600) << QSize(2560, 1600) << QSize(1728, 1080);
    QTest::newRow("odd") << QSize(1365, 767) << QSize(1365, 767) << QSize(1366, 768);
    QTest::newRow("tiny") << QSize(1, 1) << QSize(1, 1) << QSize(2, 2);
    // A valid requested size replaces the input (641×479 → 642×480). A non-positive one, as in the
    // next row, falls back to the input.
    QTest::newRow("requested differs") << QSize(800, 600) << QSize(641, 479) << QSize(642, 480);
    QTest::newRow("requested unset") << QSize(801, 601) << QSize(0, -1) << QSize(802, 602);
    QTest::newRow("huge") << QSize(65536, 65536) << QSize(65536, 65536) << QSize(1080, 1080);
}

void TestVideoEncoderParameters::encodedSize()
{
    QFETCH(QSize, input);
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    QCOMPARE(videoEncodedSize(input.width(), input.height(), requested.width(), requested.height()), expected);
}

void TestVideoEncoderParameters::gopSize_data()
{
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<int>("expected");
    // The expected values are 43200 frames per fps (20 × 43200 = 864000). Both 100000 × 43200,
    // which exceeds INT_MAX, and zero give VideoGopSizeLimit.
    QTest::newRow("20 fps") << 20 << 864000;
    QTest::newRow("60 fps") << 60 << 2592000;
    QTest::newRow("beyond int") << 100000 << VideoGopSizeLimit;
    QTest::newRow("int max") << INT_MAX << VideoGopSizeLimit;
    QTest::newRow("zero") << 0 << VideoGopSizeLimit;
}

void TestVideoEncoderParameters::gopSize()
{
    QFETCH(int, frameRate);
    QFETCH(int, expected);
    QCOMPARE(defaultVideoGopSize(frameRate), expected);
    // Every row also checks that its negated rate, zero included, clamps to the limit, while an
    // ordinary size such as 17 passes unchanged.
    QCOMPARE(clampedVideoGopSize(-frameRate), VideoGopSizeLimit);
    QCOMPARE(clampedVideoGopSize(17), 17);
}

void TestVideoEncoderParameters::rate_data()
{
    QTest::addColumn<int>("bitrate");
    QTest::addColumn<float>("factor");
    QTest::addColumn<int>("expected");
    QTest::newRow("max rate default") << 5767168 << 1.0f << 5767168;
    QTest::newRow("buffer default") << 5767168 << 2.0f << 11534336;
    // 1000 × 1.5555 = 1555.5 is truncated, products above INT_MAX saturate, and negative or NaN
    // factors give 0.
    QTest::newRow("fraction truncated") << 1000 << 1.5555f << 1555;
    QTest::newRow("beyond int") << INT_MAX << 2.0f << INT_MAX;
    QTest::newRow("huge factor") << 5767168 << 1e30f << INT_MAX;
    QTest::newRow("negative") << 5767168 << -1.0f << 0;
    QTest::newRow("nan") << 5767168 << std::numeric_limits<float>::quiet_NaN() << 0;
}

void TestVideoEncoderParameters::rate()
{
    QFETCH(int, bitrate);
    QFETCH(float, factor);
    QFETCH(int, expected);
    QCOMPARE(clampedVideoRate(bitrate, factor), expected);
}

QTEST_APPLESS_MAIN(TestVideoEncoderParameters)
#include "tst_videoencoderparameters.moc"
