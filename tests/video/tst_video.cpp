// The picture end to end on a private X server: what the engine sends on the
// video port, as a receiver (the simulator) reads and decodes it.
#include "EngineCaster.h"
#include "KSWindowsSDK.h"
#include "ReceiverSimulator.h"
#include "ScreenAnimator.h"
#include "ScreenTopology.h"
#include "TestEnvironment.h"
#include "XPainter.h"
#include "XcbConnection.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// One engine object casting to the simulator.
struct Caster {
    // The engine is constructed with the address of param, and param's ip and hwnd are filled in
    // only afterwards, in the body. param.ip points into this object's own ip buffer, so that
    // pointer is valid only while this Caster lives.
    Caster(const QString &address, WindowHandle window = 0)
        : engine(&param)
    {
        // The copy stops one byte short of the buffer, and the in-class initializer has already
        // zeroed the last byte, so ip always stays terminated. An address longer than 31
        // characters is cut off at 31.
        std::strncpy(ip, address.toLatin1().constData(), sizeof ip - 1);
        param.ip = ip;
        param.hwnd = window;
    }
    // Streaming stops when a Caster goes out of scope. desktopPictureArrivesDecodable and
    // ungrabbableWindowLeavesTheDesktopGrabberAlone end their casts by closing an inner block for
    // this reason.
    ~Caster() { engine.KSStopStreaming(); }

    // ip and param are declared before engine, so both are constructed before it and destroyed
    // after it.
    char ip[32] = {};
    KSWindowParam param;
    KSWindowsSDK engine;
};

QList<QJsonObject> packets(const ReceiverSimulator &sim)
{
    return sim.records(QStringLiteral("video"), QStringLiteral("packet"));
}

// Gives the largest absolute difference over the three low bytes and ignores the top byte. For
// example, 0x3C78B4 against 0x4070B0 gives per-channel differences of 4, 8 and 4, so the result is
// 8, which is within Tolerance.
int channelDistance(quint32 a, quint32 b)
{
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = qMax(worst, qAbs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// H.264 at this bitrate keeps flat colours within a few steps.
constexpr int Tolerance = 12;

// Returns an empty string when every sample matches; otherwise it describes a count mismatch
// first, or else the first sample that is off. Samples are hex strings, and a string that does not
// parse reads as 0, so it compares as black.
QString colourMismatch(const QJsonObject &packet, const QList<quint32> &expected)
{
    const QJsonArray rgb = packet.value(QStringLiteral("rgb")).toArray();
    if (rgb.size() != expected.size())
        return QStringLiteral("%1 samples, %2 expected").arg(rgb.size()).arg(expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const quint32 got = rgb.at(i).toString().toUInt(nullptr, 16);
        if (channelDistance(got, expected.at(i)) > Tolerance)
            return QStringLiteral("sample %1: %2, expected %3")
                .arg(i)
                .arg(rgb.at(i).toString())
                .arg(expected.at(i), 6, 16, QLatin1Char('0'));
    }
    return QString();
}

// Gives CLOCK_MONOTONIC in milliseconds, cut to 32 bits and so wrapping every 2^32 ms. For
// example, 5 s and 250,000,000 ns give 5250.
double monotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(quint32(quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u));
}

// The connection is the function's own. The input-focus round trip makes the server handle the
// configure request before the function returns. Its reply is freed unread.
void resizeWindow(xcb_window_t window, const QSize &size)
{
    XcbConnection connection;
    const uint32_t values[] = {uint32_t(size.width()), uint32_t(size.height())};
    xcb_configure_window(connection.get(), window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
}

// This uses the same round trip as resizeWindow, so the map or unmap has been handled by the time
// the test goes on.
void setMapped(xcb_window_t window, bool mapped)
{
    XcbConnection connection;
    if (mapped)
        xcb_map_window(connection.get(), window);
    else
        xcb_unmap_window(connection.get(), window);
    free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
}

} // namespace

class VideoTest : public QObject
{
    Q_OBJECT

    QString address;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        address = testenv::uniqueLoopbackAddress();
    }

    // Each row gives the animator's arguments and the colour expected at each of the four sample
    // points, in the order the points are passed to the simulator.
    void desktopPictureArrivesDecodable_data()
    {
        QTest::addColumn<QStringList>("animator");
        QTest::addColumn<QList<quint32>>("expected");
        QTest::newRow("quadrants") << QStringList{QStringLiteral("quadrants")}
                                   << QList<quint32>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        QTest::newRow("solid") << QStringList{QStringLiteral("solid"), QStringLiteral("3C78B4")}
                               << QList<quint32>{0x3C78B4, 0x3C78B4, 0x3C78B4, 0x3C78B4};
    }

    // Quadrant centres, away from the edges where chroma blends.
    void desktopPictureArrivesDecodable()
    {
        QFETCH(QStringList, animator);
        QFETCH(QList<quint32>, expected);
        ScreenAnimator painter(animator);
        QVERIFY(painter.ready());
        ReceiverSimulator sim(address);
        // The points are the quadrant centres of 1920x1080: 480 and 1440 are a quarter and three
        // quarters of 1920, and 270 and 810 the same fractions of 1080. Their order matches the
        // expected list: top left, top right, bottom left, bottom right.
        QVERIFY2(sim.start({QStringLiteral("--sample-points"), QStringLiteral("480,270;1440,270;480,810;1440,810")}),
                 qPrintable(sim.output()));
        {
            // Closing this block destroys the Caster and stops the stream, and that stop is what
            // the wait for a disconnect record below depends on.
            Caster cast(address);
            cast.engine.KSStartStreaming();
            QVERIFY2(sim.waitForRecords(QStringLiteral("video"), QStringLiteral("packet"), 6, 10000),
                     qPrintable(sim.output()));
        }
        QVERIFY(sim.waitForRecords(QStringLiteral("video"), QStringLiteral("disconnect"), 1, 5000));

        const QList<QJsonObject> all = packets(sim);
        // The first packet must be type 256 and the second type 257. The second must also begin
        // with the 00000001 start code.
        QCOMPARE(all.at(0).value(QStringLiteral("type")).toInt(), 256);
        QVERIFY(!all.at(0).contains(QStringLiteral("decodeError")));
        QCOMPARE(all.at(1).value(QStringLiteral("type")).toInt(), 257);
        QVERIFY(all.at(1).value(QStringLiteral("head")).toString().startsWith(QStringLiteral("00000001")));
        int frames = 0;
        // mid(1) skips the type 256 packet. Each packet after it must be a single 1920x1080
        // picture within Tolerance at every sample point, and the count must equal the pictures
        // the simulator reports at disconnect.
        for (const QJsonObject &p : all.mid(1)) {
            const QString where = QStringLiteral("packet %1").arg(p.value(QStringLiteral("seq")).toInt());
            QCOMPARE(p.value(QStringLiteral("type")).toInt(), 257);
            QVERIFY2(!p.contains(QStringLiteral("decodeError")), qPrintable(where));
            QVERIFY2(p.value(QStringLiteral("frames")).toInt() == 1, qPrintable(where));
            QCOMPARE(p.value(QStringLiteral("width")).toInt(), 1920);
            QCOMPARE(p.value(QStringLiteral("height")).toInt(), 1080);
            const QString mismatch = colourMismatch(p, expected);
            QVERIFY2(mismatch.isEmpty(), qPrintable(where + QStringLiteral(": ") + mismatch));
            ++frames;
        }
        const QJsonObject end = sim.records(QStringLiteral("video"), QStringLiteral("disconnect")).at(0);
        QCOMPARE(end.value(QStringLiteral("pictures")).toInt(), frames);
        QCOMPARE(end.value(QStringLiteral("violations")).toInt(), 0);
    }

    // Length, type, zeros and a time stamp of this host's monotonic clock.
    void frameHeaderHasTheWireLayout()
    {
        ScreenAnimator painter({QStringLiteral("solid"), QStringLiteral("808080")});
        QVERIFY(painter.ready());
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start(), qPrintable(sim.output()));
        Caster cast(address);
        // before and after bracket the start of streaming and the arrival of the third packet. The
        // +1 on after allows for monotonicMs dropping fractions of a millisecond, while the stamp
        // keeps them.
        const double before = monotonicMs();
        cast.engine.KSStartStreaming();
        QVERIFY(sim.waitForRecords(QStringLiteral("video"), QStringLiteral("packet"), 3, 10000));
        const double after = monotonicMs();

        // Index 2 is the third packet, so the wait above for three records guarantees it exists.
        const QJsonObject frame = packets(sim).at(2);
        const QByteArray header = QByteArray::fromHex(frame.value(QStringLiteral("header")).toString().toLatin1());
        QCOMPARE(header.size(), 128);
        const auto *p = reinterpret_cast<const uchar *>(header.constData());
        // Bytes 0 to 3 hold the little-endian length, and bytes 4 to 7 are 257 as a little-endian
        // 16-bit value followed by two zero bytes. Bytes 8 to 11 hold the fraction, bytes 12 to 15
        // the seconds, and bytes 16 to 127 must all be zero.
        QCOMPARE(qFromLittleEndian<quint32>(p), quint32(frame.value(QStringLiteral("length")).toDouble()));
        QCOMPARE(QByteArray(header.mid(4, 4)), QByteArray::fromHex("01010000"));
        QCOMPARE(header.mid(16), QByteArray(112, '\0'));
        // The stamp is seconds times 1000 plus the fraction over 2^32 seconds. For example,
        // seconds 5 and fraction 2^31 give 5000 + 500 = 5500 ms.
        const double stampMs = qFromLittleEndian<quint32>(p + 12) * 1000.0
                               + qFromLittleEndian<quint32>(p + 8) * 1000.0 / 4294967296.0;
        QVERIFY2(stampMs >= before && stampMs <= after + 1,
                 qPrintable(QStringLiteral("stamp %1 outside %2..%3").arg(stampMs).arg(before).arg(after)));
        // The fraction holds whole milliseconds, scaled to 2^32 per second.
        const quint32 fraction = qFromLittleEndian<quint32>(p + 8);
        // The nearest whole millisecond is recovered from the fraction, then scaled back through
        // microseconds, and the result must equal the fraction exactly. For example, ms 250 gives
        // 250000 × 2^32 × 1e-6 = 2^30.
        const quint32 ms = quint32(qRound(fraction * 1000.0 / 4294967296.0));
        QCOMPARE(fraction, quint32(double(ms * 1000) * 4294967296.0 * 0.000001));
    }

    void resizedWindowRestartsTheStreamAtItsNewSize()
    {
        XPainter x;
        QVERIFY(x.isValid());
        const quint32 colour = 0x20A040;
        // The sample point 20,20 lies inside the 640x360 window, so every decoded picture should
        // show this colour there.
        const xcb_window_t window = x.createWindow(QRect(100, 100, 640, 360), colour);
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start({QStringLiteral("--sample-points"), QStringLiteral("20,20")}), qPrintable(sim.output()));
        Caster cast(address, WindowHandle(window));
        cast.engine.KSStartStreaming();
        // Each call reads the simulator's records afresh and looks for any packet with a decoded
        // picture at the given size.
        auto decodedAt = [&](const QSize &size) {
            for (const QJsonObject &p : packets(sim)) {
                if (p.value(QStringLiteral("frames")).toInt() > 0
                    && QSize(p.value(QStringLiteral("width")).toInt(), p.value(QStringLiteral("height")).toInt())
                           == size)
                    return true;
            }
            return false;
        };
        QVERIFY2(ReceiverSimulator::waitUntil([&] { return decodedAt(QSize(640, 360)); }, 10000),
                 qPrintable(sim.output()));

        // The resize happens only after a picture at 640x360 has been seen, so a later picture at
        // 800x600 must come from the resized window.
        resizeWindow(window, QSize(800, 600));
        QVERIFY(ReceiverSimulator::waitUntil([&] { return decodedAt(QSize(800, 600)); }, 10000));
        cast.engine.KSStopStreaming();
        x.destroyWindow(window);

        // configAt collects the indices of type 256 packets, and every other packet must match the
        // window's colour. Exactly two are expected: one at index 0, and one after the resize.
        QList<int> configAt;
        const QList<QJsonObject> all = packets(sim);
        for (int i = 0; i < all.size(); ++i) {
            const QJsonObject &p = all.at(i);
            QVERIFY2(!p.contains(QStringLiteral("decodeError")), QJsonDocument(p).toJson().constData());
            if (p.value(QStringLiteral("type")).toInt() == 256)
                configAt.append(i);
            else
                QVERIFY2(colourMismatch(p, {colour}).isEmpty(), qPrintable(colourMismatch(p, {colour})));
        }
        QCOMPARE(configAt.size(), 2);
        QCOMPARE(configAt.at(0), 0);
        // The first frame at the new size comes right after its configuration.
        const QJsonObject restart = all.at(configAt.at(1) + 1);
        QCOMPARE(restart.value(QStringLiteral("width")).toInt(), 800);
        QCOMPARE(restart.value(QStringLiteral("height")).toInt(), 600);
        QVERIFY(restart.value(QStringLiteral("head")).toString().startsWith(QStringLiteral("00000001")));
    }

    // A minimised (unmapped) window is not captured; the stream goes on,
    // without a restart, when it is shown again.
    void minimisedWindowSendsNothingUntilShown()
    {
        XPainter x;
        QVERIFY(x.isValid());
        const xcb_window_t window = x.createWindow(QRect(100, 100, 320, 240), 0x4060A0);
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start(), qPrintable(sim.output()));
        Caster cast(address, WindowHandle(window));
        cast.engine.KSStartStreaming();
        QVERIFY2(sim.waitForRecords(QStringLiteral("video"), QStringLiteral("packet"), 3, 10000),
                 qPrintable(sim.output()));

        // The 500 ms wait lets a frame already on its way arrive. After that, the count must not
        // change during the next 1500 ms while the window is unmapped.
        setMapped(window, false);
        // Let a frame already on its way arrive.
        QTest::qWait(500);
        const int beforeHiding = packets(sim).size();
        QTest::qWait(1500);
        QCOMPARE(packets(sim).size(), beforeHiding);

        setMapped(window, true);
        // Three more packets must arrive within 5 s of mapping the window again. Every packet
        // after the first must then be type 257, so no new type 256 configuration came.
        QVERIFY(sim.waitForRecords(QStringLiteral("video"), QStringLiteral("packet"), beforeHiding + 3, 5000));
        cast.engine.KSStopStreaming();
        x.destroyWindow(window);
        for (const QJsonObject &p : packets(sim).mid(1))
            QCOMPARE(p.value(QStringLiteral("type")).toInt(), 257);
    }

    // A window the window grabber cannot take (an input-only one has no
    // pixels) must not switch the desktop casts of the process away from the
    // shared-memory grabber.
    void ungrabbableWindowLeavesTheDesktopGrabberAlone()
    {
        // dxgiFailed() must be false both before the cast and after it. That is the whole check,
        // since nothing here needs a picture.
        QVERIFY(isDxgiAvailable());
        QVERIFY(!dxgiFailed());
        XcbConnection connection;
        const xcb_window_t window = xcb_generate_id(connection.get());
        // This is an input-only window with depth 0 and a visual copied from its parent, so it has
        // no pixels to grab.
        xcb_create_window(connection.get(), 0, window, connection.screen()->root, 0, 0, 320, 240, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(connection.get(), window);
        free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start(), qPrintable(sim.output()));
        {
            // The cast is held for a second after the simulator records a connect, and it is
            // stopped when this block closes, before the window is destroyed.
            Caster cast(address, WindowHandle(window));
            cast.engine.KSStartStreaming();
            QVERIFY(sim.waitForRecords(QStringLiteral("video"), QStringLiteral("connect"), 1, 10000));
            QTest::qWait(1000);
        }
        xcb_destroy_window(connection.get(), window);
        xcb_flush(connection.get());
        QVERIFY(!dxgiFailed());
    }

    // A receiver that stops reading for longer than a write wait slows the
    // stream down; the session stays, and pictures flow again afterwards.
    void stalledReaderSlowsTheStreamWithoutTearingItDown()
    {
        ScreenAnimator painter({QStringLiteral("scroll")});
        QVERIFY(painter.ready());
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start({QStringLiteral("--video-stall"), QStringLiteral("5000@1000")}), qPrintable(sim.output()));
        EngineCaster cast(address);
        cast.engine.KSStartStreaming();
        QVERIFY2(sim.waitForRecords(QStringLiteral("video"), QStringLiteral("resume"), 1, 15000),
                 qPrintable(sim.output()));
        // monoOf reads the "mono" time of the first record of the given event, so both stall and
        // resume must have been recorded at least once.
        auto monoOf = [&](const QString &event) {
            return sim.records(QStringLiteral("video"), event).at(0).value(QStringLiteral("mono")).toDouble();
        };
        const double stalled = monoOf(QStringLiteral("stall"));
        const double resumed = monoOf(QStringLiteral("resume"));
        auto picturesAfterResume = [&] {
            int n = 0;
            for (const QJsonObject &p : packets(sim)) {
                if (p.value(QStringLiteral("ts")).toDouble() > resumed && p.value(QStringLiteral("frames")).toInt() > 0)
                    ++n;
            }
            return n;
        };
        // A sanitized build on a loaded machine encodes 1080p at a few frames a
        // second, so the flow is judged by a handful of pictures.
        QVERIFY2(ReceiverSimulator::waitUntil([&] { return picturesAfterResume() >= 5; }, 30000),
                 qPrintable(sim.output()));
        cast.engine.KSStopStreaming();

        // Code 0 must appear among the caster's events and code 3 must not. The single connect
        // record shows the session was never set up a second time.
        QVERIFY(cast.events.codes().contains(0));
        QVERIFY(!cast.events.codes().contains(3));
        QCOMPARE(sim.records(QStringLiteral("video"), QStringLiteral("connect")).size(), 1);
        // Once TCP has backed up the worker waits instead of queuing frames:
        // in the stall's last second (the buffers have long been full by
        // then, however loaded the machine) hardly a frame is stamped, where
        // a queue would keep the rate of before the stall.
        int stampedLate = 0;
        int stampedBefore = 0;
        double firstStamp = -1;
        for (const QJsonObject &p : packets(sim)) {
            const double ts = p.value(QStringLiteral("ts")).toDouble();
            if (firstStamp < 0)
                firstStamp = ts;
            if (ts <= stalled)
                ++stampedBefore;
            else if (ts > resumed - 1000 && ts < resumed)
                ++stampedLate;
            QVERIFY2(!p.contains(QStringLiteral("decodeError")), QJsonDocument(p).toJson().constData());
        }
        // qMax keeps the divisor at least 1 ms. For example, 40 pictures stamped over 2000 ms
        // before the stall give 20 a second, which allows at most max(2, 4) = 4 in the second
        // before resume.
        const double perSecondBefore = 1000 * stampedBefore / qMax(1.0, stalled - firstStamp);
        QVERIFY2(stampedLate <= qMax(2.0, perSecondBefore / 5),
                 qPrintable(QStringLiteral("%1 stamped in the stall's last second, %2 a second before it")
                                .arg(stampedLate)
                                .arg(perSecondBefore)));
    }

    // A receiver must not trust the length field: an absurd one ends the
    // connection instead of an allocation; odd reserved bytes are noted.
    void simulatorJudgesHeaders_data()
    {
        QTest::addColumn<quint32>("length");
        QTest::addColumn<int>("reservedByte");
        QTest::addColumn<bool>("dropped");
        // A huge length with no reserved byte set must be dropped. A zero length with byte 40 set
        // must only be noted, and the connection kept.
        QTest::newRow("huge length") << 0xFFFFFFF0u << -1 << true;
        QTest::newRow("reserved byte set") << 0u << 40 << false;
    }

    void simulatorJudgesHeaders()
    {
        QFETCH(quint32, length);
        QFETCH(int, reservedByte);
        QFETCH(bool, dropped);
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start(), qPrintable(sim.output()));
        QTcpSocket socket;
        // This connects straight to port 51030 with a raw socket, bypassing the engine, and writes
        // a hand-built header.
        socket.connectToHost(address, 51030);
        QVERIFY(socket.waitForConnected(3000));
        // The header is 128 zero bytes, with the length at offset 0 and type 257 at offset 4. A
        // reservedByte of -1 leaves every other byte zero, and byte 40 lies in the range that the
        // frame header test requires to be zero.
        QByteArray header(128, '\0');
        qToLittleEndian(length, reinterpret_cast<uchar *>(header.data()));
        qToLittleEndian(quint16(257), reinterpret_cast<uchar *>(header.data()) + 4);
        if (reservedByte >= 0)
            header[reservedByte] = 1;
        socket.write(header);
        QVERIFY(socket.waitForBytesWritten(3000));
        QVERIFY(sim.waitForRecords(QStringLiteral("video"), QStringLiteral("violation")));
        const QJsonObject violation = sim.records(QStringLiteral("video"), QStringLiteral("violation")).at(0);
        // The first violation's drop flag must match the row.
        QCOMPARE(violation.value(QStringLiteral("drop")).toBool(), dropped);
        if (dropped) {
            QVERIFY(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(3000));
            QVERIFY(sim.waitForRecords(QStringLiteral("video"), QStringLiteral("disconnect")));
            QCOMPARE(sim.records(QStringLiteral("video"), QStringLiteral("disconnect"))
                         .at(0)
                         .value(QStringLiteral("closedBy"))
                         .toString(),
                     QStringLiteral("simulator"));
        } else {
            // With a zero length, the simulator still records a packet and leaves the socket
            // connected.
            QVERIFY(sim.waitForRecords(QStringLiteral("video"), QStringLiteral("packet")));
            QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
        }
    }
};

QTEST_GUILESS_MAIN(VideoTest)
#include "tst_video.moc"
