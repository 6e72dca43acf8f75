// The video loop's pacing against a compositor that sends a picture
// whenever the screen changes, on a clock of the test's own: the loop waits
// as the pacer says, a grab takes the newest picture or waits for the next
// (up to the grabbers' 200 ms), then the loop is busy encoding and sending.
// A picture replaced before a grab took it was produced and never sent.
#include "FramePacer.h"

#include <QtTest>

#include <vector>

namespace {

constexpr qint64 GrabWaitUs = 200000;

struct Outcome {
    int taken = 0;
    int lost = 0;
    int grabs = 0;
    // The most grabs within any window of windowUs.
    int mostInWindow = 0;
};

Outcome run(const std::vector<qint64> &pictures, qint64 intervalUs, qint64 busyUs, qint64 endUs,
            qint64 windowUs)
{
    FramePacer pacer(intervalUs);
    Outcome out;
    std::vector<qint64> grabTimes;
    size_t next = 0;
    qint64 now = 0;
    while (now < endUs) {
        now += pacer.waitUs(now);
        // Pictures that came while the loop slept or was busy: only the newest is there.
        size_t arrived = 0;
        while (next < pictures.size() && pictures[next] <= now) {
            ++next;
            ++arrived;
        }
        if (arrived > 0) {
            out.lost += int(arrived) - 1;
            ++out.taken;
        } else if (next < pictures.size() && pictures[next] <= now + GrabWaitUs) {
            now = pictures[next++];
            ++out.taken;
        } else {
            now += GrabWaitUs;
        }
        pacer.grabbed(now);
        grabTimes.push_back(now);
        ++out.grabs;
        now += busyUs;
    }
    for (size_t i = 0, j = 0; i < grabTimes.size(); ++i) {
        while (grabTimes[i] - grabTimes[j] >= windowUs)
            ++j;
        out.mostInWindow = std::max(out.mostInWindow, int(i - j + 1));
    }
    return out;
}

// Pictures every periodUs, each moved by up to jitterUs either way (a fixed
// pseudo-random sequence), over durationUs.
std::vector<qint64> compositor(qint64 periodUs, qint64 jitterUs, qint64 startUs, qint64 durationUs)
{
    std::vector<qint64> times;
    quint32 seed = 12345;
    for (qint64 t = startUs; t < startUs + durationUs; t += periodUs) {
        seed = seed * 1103515245u + 12345u;
        const qint64 offset = jitterUs ? qint64((seed >> 8) % quint32(2 * jitterUs + 1)) - jitterUs : 0;
        times.push_back(t + offset);
    }
    std::sort(times.begin(), times.end());
    return times;
}

} // namespace

class TestFramePacer : public QObject
{
    Q_OBJECT

private slots:
    void sendsEveryPictureUpToTheRate_data();
    void sendsEveryPictureUpToTheRate();
    void keepsTheRate_data();
    void keepsTheRate();
    void noRunAfterAPause();
};

void TestFramePacer::sendsEveryPictureUpToTheRate_data()
{
    QTest::addColumn<int>("fps");
    QTest::addColumn<qint64>("periodUs");
    QTest::addColumn<qint64>("jitterUs");
    QTest::addColumn<qint64>("busyUs");

    // The loop's interval is 1000 / fps whole milliseconds, as the settings give it.
    QTest::newRow("30 fps, the compositor just under 30, jittery") << 30 << qint64(34500) << qint64(12000)
                                                                   << qint64(8000);
    QTest::newRow("30 fps, the compositor at 29, steady") << 30 << qint64(34483) << qint64(0) << qint64(8000);
    QTest::newRow("60 fps, the compositor just under 60, jittery") << 60 << qint64(16900) << qint64(5000)
                                                                   << qint64(4000);
    QTest::newRow("30 fps, the compositor at 20, very jittery") << 30 << qint64(50000) << qint64(20000)
                                                                << qint64(8000);
}

void TestFramePacer::sendsEveryPictureUpToTheRate()
{
    QFETCH(int, fps);
    QFETCH(qint64, periodUs);
    QFETCH(qint64, jitterUs);
    QFETCH(qint64, busyUs);

    const qint64 duration = 20000000;
    const std::vector<qint64> pictures = compositor(periodUs, jitterUs, 5000, duration);
    const Outcome out = run(pictures, qint64(1000 / fps) * 1000, busyUs, duration + 500000, 1000000);
    QCOMPARE(out.lost, 0);
    QCOMPARE(out.taken, int(pictures.size()));
}

void TestFramePacer::keepsTheRate_data()
{
    QTest::addColumn<int>("fps");
    QTest::addColumn<qint64>("periodUs");
    QTest::addColumn<qint64>("busyUs");

    QTest::newRow("the compositor at 60, the loop at 30") << 30 << qint64(16667) << qint64(8000);
    QTest::newRow("the compositor at 144, the loop at 60") << 60 << qint64(6944) << qint64(3000);
    // A grab that returns at once, as the X11 grabbers' do.
    QTest::newRow("a picture always there, the loop at 30") << 30 << qint64(1000) << qint64(5000);
}

void TestFramePacer::keepsTheRate()
{
    QFETCH(int, fps);
    QFETCH(qint64, periodUs);
    QFETCH(qint64, busyUs);

    const qint64 interval = qint64(1000 / fps) * 1000;
    const qint64 duration = 10000000;
    const Outcome out = run(compositor(periodUs, 0, 0, duration), interval, busyUs, duration, 1000000);
    // At most one grab more than fixed slots give, in any second (slots at
    // both ends of it) and over the run.
    const int slotsPerSecond = int(1000000 / interval) + 1;
    QVERIFY2(out.mostInWindow <= slotsPerSecond + 1, qPrintable(QString::number(out.mostInWindow)));
    QVERIFY2(out.grabs <= int(duration / interval) + 2, qPrintable(QString::number(out.grabs)));
    QVERIFY2(out.grabs >= int(duration / interval) - 1, qPrintable(QString::number(out.grabs)));
}

// A still screen (grabs ending in their wait) and then a burst of pictures
// faster than the rate: the pause earns no run of grabs.
void TestFramePacer::noRunAfterAPause()
{
    const qint64 interval = 33000;
    const std::vector<qint64> burst = compositor(2000, 0, 3000000, 1000000);
    const Outcome out = run(burst, interval, 5000, 4000000, 200000);
    QVERIFY2(out.mostInWindow <= int(200000 / interval) + 2, qPrintable(QString::number(out.mostInWindow)));
    QVERIFY(out.taken > 25);
}

QTEST_GUILESS_MAIN(TestFramePacer)
#include "tst_framepacer.moc"
