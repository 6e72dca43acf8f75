/*
 * Runs a whole cast against the receiver simulator, whose control script moves the pointer, clicks
 * and types on this display. Streaming must connect and the simulator must send its four control
 * writes. After that, the test window must have seen the scripted events in order, and the
 * simulator must have received a pointer datagram showing the pointer visible at the centre.
 * Stopping must then report exactly connected followed by stopped.
 */
#include "EngineCaster.h"
#include "KSWindowsSDK.h"
#include "ReceiverSimulator.h"
#include "TestEnvironment.h"
#include "XEventWindow.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QtTest>

// A whole cast to the simulated receiver, whose scripted input moves and
// clicks the pointer and types on this display, and which sees the pointer
// where its input put it.
class InputCastTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient")); }

    void receiverInputReachesTheDisplay()
    {
        XEventWindow window;
        QVERIFY(window.isValid());
        // Starts away from the centre, so the scripted move is seen.
        window.reset(QPoint(5, 5));

        const QString script = QStringLiteral(
            "wait 1000; 0602c0031c020000;"       // move to the centre
            "wait 300; 050503c0021c0000;"        // left click there
            "wait 300; 0300000000000068030000;"  // "h", and "i" split over two writes
            "0000000069 0300000000004e2d");      // U+4E2D
        const QString address = testenv::uniqueLoopbackAddress();
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start({"--control-script", script}), qPrintable(sim.output()));

        EngineCaster cast(address);
        cast.engine.KSStartStreaming();
        QVERIFY(cast.events.waitFor(STREAM_CONNECTED));
        // Waits up to 8 s for four sent records, one for each write in the script.
        QVERIFY(sim.waitForRecords(QStringLiteral("control"), QStringLiteral("sent"), 4, 8000));

        // Characters arrive as keysyms: 'h' and 'i' as 68 and 69, and U+4E2D in the
        // 0x1000000-plus-code-point form, 1004e2d.
        const QStringList expected{"move 960,540", "press 1",      "release 1",     "key+ 68",     "key- 68",
                                   "key+ 69",      "key- 69",      "key+ 1004e2d", "key- 1004e2d"};
        // The window may see other events around these, so only their order is checked.
        const QStringList received = window.collectUntil(expected, 5000);
        QVERIFY2(containsInOrder(received, expected), qPrintable(received.join(',')));

        // Polls the simulator's pointer records for one that shows the pointer visible at 960,540
        // with tailZero set, and gives up after 3 s.
        QVERIFY(ReceiverSimulator::waitUntil(
            [&] {
                for (const QJsonObject &d : sim.records(QStringLiteral("pointer"), QStringLiteral("datagram"))) {
                    if (d.value(QStringLiteral("visible")).toInt() == 1 && d.value(QStringLiteral("x")).toInt() == 960
                        && d.value(QStringLiteral("y")).toInt() == 540 && d.value(QStringLiteral("tailZero")).toBool())
                        return true;
                }
                return false;
            },
            3000));
        cast.engine.KSStopStreaming();
        // Exactly two status codes, in this order.
        QCOMPARE(cast.events.codes(), QList<int>({STREAM_CONNECTED, STREAM_STOPPED}));
    }
};

QTEST_GUILESS_MAIN(InputCastTest)
#include "tst_input_cast.moc"
