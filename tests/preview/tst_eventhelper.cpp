// The preview's event sender: how label points reach the receiver's touch
// space, the move throttle, and the messages in order on the control text
// channel of the simulated receiver.
#include "LogCapture.h"
#include "MoveThrottle.h"
#include "ReceiverSimulator.h"
#include "desktop_eventhelper.h"

#include <QWidget>
#include <QtTest>

// The tests share one process, so state that outlives a test, such as the move throttle's clock,
// carries over into later ones; the log capture is cleared before each test.
class TestEventHelper : public QObject
{
    Q_OBJECT

    QSharedPointer<LogCapture> log;

    // The raw payloads of the receiver's text-channel messages, in the order it recorded them.
    static QList<QByteArray> received(const ReceiverSimulator &sim)
    {
        QList<QByteArray> out;
        for (const QJsonObject &m : sim.records("text", "message"))
            out.append(ReceiverSimulator::raw(m));
        return out;
    }

private slots:
    void initTestCase() { log = LogCapture::install(); }
    void init() { log->clear(); }

    // Rows expect label points scaled onto 1280 by 720 and truncated toward zero: 480*1280/961 is
    // 639.3, so 639, and -10*1280/960 is -13.3, so -13. Far outside, 2000000*1280 = 2560000000
    // passes INT_MAX, while the result 2560000 fits.
    void touchSpace_data()
    {
        QTest::addColumn<QSize>("label");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QPoint>("touch");
        QTest::newRow("centre") << QSize(960, 540) << QPoint(480, 270) << QPoint(640, 360);
        QTest::newRow("truncated") << QSize(961, 541) << QPoint(480, 270) << QPoint(639, 359);
        QTest::newRow("drag beyond the label") << QSize(960, 540) << QPoint(-10, 1000) << QPoint(-13, 1333);
        // The products leave 32 bits; the results do not.
        QTest::newRow("far outside") << QSize(1000, 1000) << QPoint(2000000, -3000000) << QPoint(2560000, -2160000);
    }

    void touchSpace()
    {
        QFETCH(QSize, label);
        QFETCH(QPoint, point);
        // A missing result shows up as (-1,-1), which no row expects.
        QTEST(desktop_eventhelper::toTouchSpace(label, point.x(), point.y()).value_or(QPoint(-1, -1)), "touch");
    }

    // A move passes only 16 ms or more after the last one that passed: 1016 passes, 1026 is 10 ms
    // on and fails, 1036 is 20 ms on and passes. quint32(-5) is far later, and 11 is 16 ms after
    // it once the counter wraps.
    void throttle()
    {
        MoveThrottle throttle;
        QVERIFY(!throttle.allow(1000)); // the first move starts the clock
        QVERIFY(!throttle.allow(1015));
        QVERIFY(throttle.allow(1016));
        QVERIFY(!throttle.allow(1026)); // dropped, the clock stays at 1016
        QVERIFY(throttle.allow(1036));
        QVERIFY(throttle.allow(quint32(-5)) && throttle.allow(11)); // across the counter's wrap
    }

    // Never started, so messages stay queued and takeEvent() pops them oldest first. The empty
    // label's touch is dropped; touch down and up carry actions 0 and 1 at 640,360, and the key is
    // sent as its code.
    void messagesQueueInOrderAndEmptyLabelsDrop()
    {
        desktop_eventhelper helper(testenv::uniqueLoopbackAddress());
        QWidget label;
        label.resize(960, 540);
        QWidget empty;
        empty.resize(0, 540);
        helper.touchDown(&label, 480, 270);
        helper.touchDown(&empty, 1, 1);
        helper.touchUp(&label, 480, 270);
        helper.sendKey(desktop_eventhelper::KeyHome);
        QCOMPARE(helper.takeEvent().value_or(""), QByteArray("MIRRORTOUCHEVENT\r\n0\r\n{640,360}\r\n"));
        QCOMPARE(helper.takeEvent().value_or(""), QByteArray("MIRRORTOUCHEVENT\r\n1\r\n{640,360}\r\n"));
        QCOMPARE(helper.takeEvent().value_or(""), QByteArray("KEYEVENT\r\n3\r\n"));
        QVERIFY(!helper.takeEvent());
        QCOMPARE(log->matching(QStringLiteral("KEYEVENT")).size(), 1);
    }

    void sentToTheReceiverInOrder()
    {
        ReceiverSimulator sim;
        QVERIFY2(sim.start(), qPrintable(sim.output()));
        // Aimed at the simulator's address; messages go out only after start() has connected.
        desktop_eventhelper helper(sim.bindAddress());
        helper.start();
        QVERIFY(sim.waitForRecords("text", "connect"));
        QWidget label;
        label.resize(640, 360);
        // This label halves the 1280 by 720 space: 320,180 becomes 640,360, and each move adds 20
        // in x, up to 700 at x 350.
        helper.touchDown(&label, 320, 180);
        for (int i = 0; i < 4; ++i) {
            QTest::qWait(20);
            helper.touchMove(&label, 320 + 10 * i, 180);
        }
        helper.touchUp(&label, 350, 180);
        helper.sendKey(desktop_eventhelper::KeyBack);
        // Five messages is the least expected (down, two moves, up, key); the extra wait lets a
        // third move arrive before the count.
        QVERIFY(sim.waitForRecords("text", "message", 5, 5000));
        QTest::qWait(200);
        const QList<QByteArray> messages = received(sim);
        QCOMPARE(messages.first(), QByteArray("MIRRORTOUCHEVENT\r\n0\r\n{640,360}\r\n"));
        QCOMPARE(messages.mid(messages.size() - 2),
                 (QList<QByteArray>{"MIRRORTOUCHEVENT\r\n1\r\n{700,360}\r\n", "KEYEVENT\r\n4\r\n"}));
        // Moves at least 16 ms apart go through, in order; the process's
        // very first move only starts the throttle's clock.
        const QList<QByteArray> moves = messages.mid(1, messages.size() - 3);
        QVERIFY(moves.size() >= 2 && moves.size() <= 3);
        QCOMPARE(moves.last(), QByteArray("MIRRORTOUCHEVENT\r\n2\r\n{700,360}\r\n"));
        helper.stop();
        QVERIFY(sim.waitForRecords("text", "disconnect"));
        // stop() ends the worker thread exactly once.
        QCOMPARE(log->matching(QStringLiteral("desktop_event thread exit.")).size(), 1);
    }

    void unreachableReceiverSendsNothing()
    {
        desktop_eventhelper helper(testenv::uniqueLoopbackAddress());
        helper.start();
        // Nothing listens at a fresh loopback address, so the connection fails and the worker
        // thread exits.
        QTRY_COMPARE(log->matching(QStringLiteral("eventHelper Connect 8121 failed!")).size(), 1);
        QTRY_COMPARE(log->matching(QStringLiteral("desktop_event thread exit.")).size(), 1);
        // After the worker gave up nothing is queued: nothing would send it.
        QWidget label;
        label.resize(1280, 720);
        helper.touchDown(&label, 1, 1);
        helper.sendKey(desktop_eventhelper::KeyBack);
        helper.touchUp(&label, 1, 1);
        QVERIFY(!helper.takeEvent());
        helper.stop();
    }

    void fullQueueDropsMovesFirst()
    {
        desktop_eventhelper helper(testenv::uniqueLoopbackAddress());
        QWidget label;
        label.resize(1280, 720);
        // The throttle's clock is the process's: start it, then each move
        // 20 ms after the previous one is queued.
        helper.touchMove(&label, 0, 0);
        // Discards whatever the clock-starting move queued, so the counts below start from an
        // empty queue.
        while (helper.takeEvent()) {
        }
        QTest::qWait(20);
        helper.touchDown(&label, 1, 1);
        for (int x : {2, 3}) {
            QTest::qWait(20);
            helper.touchMove(&label, x, 1);
        }
        helper.touchUp(&label, 4, 1);
        // Two more than the queue holds: both moves make room.
        const int keys = desktop_eventhelper::MaxQueued - 2;
        for (int code = 0; code < keys; ++code)
            helper.sendKey(100 + code);
        QList<QByteArray> kept;
        while (const std::optional<QByteArray> m = helper.takeEvent())
            kept.append(*m);
        // Touch down, up and MaxQueued-2 keys make MaxQueued+2 messages; dropping both moves
        // leaves exactly MaxQueued, with the touch down first.
        QCOMPARE(kept.size(), desktop_eventhelper::MaxQueued);
        QCOMPARE(kept.at(0), QByteArray("MIRRORTOUCHEVENT\r\n0\r\n{1,1}\r\n"));
        QCOMPARE(kept.at(1), QByteArray("MIRRORTOUCHEVENT\r\n1\r\n{4,1}\r\n"));
        QCOMPARE(kept.last(), "KEYEVENT\r\n" + QByteArray::number(100 + keys - 1) + "\r\n");

        // With no move left the oldest message goes.
        for (int code = 0; code <= desktop_eventhelper::MaxQueued; ++code)
            helper.sendKey(1000 + code);
        kept.clear();
        while (const std::optional<QByteArray> m = helper.takeEvent())
            kept.append(*m);
        QCOMPARE(kept.size(), desktop_eventhelper::MaxQueued);
        // MaxQueued+1 keys from 1000 overflow the queue by one, so key 1000 goes and 1001 leads.
        QCOMPARE(kept.first(), QByteArray("KEYEVENT\r\n1001\r\n"));
        QCOMPARE(kept.last(), "KEYEVENT\r\n" + QByteArray::number(1000 + desktop_eventhelper::MaxQueued) + "\r\n");
    }
};

// QTEST_MAIN builds a QApplication, which the QWidget labels need.
QTEST_MAIN(TestEventHelper)
#include "tst_eventhelper.moc"
