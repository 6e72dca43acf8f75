/*
 * Plugs in a virtual monitor, turns on the extended screen and casts to the receiver simulator. It
 * then follows the real pointer on the root window while the script sends the receiver's centre
 * and then its corner. Both positions must land on the virtual monitor, to the right of a
 * 1920-wide primary. Afterwards the test turns the extended screen off and unplugs the monitor.
 */
#include "EngineCaster.h"
#include "KSWindowsSDK.h"
#include "ReceiverSimulator.h"
#include "ScreenTopology.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "VirtualMonitor.h"
#include "XcbConnection.h"

#include <QCoreApplication>
#include <QtTest>

#include <memory>

namespace {
// Opens a fresh connection on each call, so the polling comparisons below read the current
// position. A failed query gives -1,-1, which never matches, and the reply is freed with free.
QPoint pointerOnRoot()
{
    XcbConnection connection;
    const xcb_query_pointer_cookie_t cookie = xcb_query_pointer(connection.get(), connection.screen()->root);
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&free)> reply(
        xcb_query_pointer_reply(connection.get(), cookie, nullptr), &free);
    return reply ? QPoint(reply->root_x, reply->root_y) : QPoint(-1, -1);
}
} // namespace

// With the extended screen cast, the receiver's input lands on the virtual
// monitor, not on the primary one.
class InputExtendedTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient")); }

    void receiverInputLandsOnTheVirtualMonitor()
    {
        // Both calls must succeed before casting, because the expected positions below assume an
        // extended screen.
        QCOMPARE(virtualMonitorPlugIn(), 1);
        setExtendScreenEnable(1);
        QVERIFY(isExtendedScreen());

        const QString address = testenv::uniqueLoopbackAddress();
        ReceiverSimulator sim(address);
        // Receiver coordinates 960,540 (its centre), then 0,0 (its corner).
        QVERIFY2(sim.start({"--control-script", "wait 1000; 0602c0031c020000; wait 500; 0602000000000000"}),
                 qPrintable(sim.output()));
        EngineCaster cast(address);
        cast.engine.KSStartStreaming();
        QVERIFY(cast.events.waitFor(STREAM_CONNECTED));
        QVERIFY(sim.waitForRecords(QStringLiteral("control"), QStringLiteral("sent"), 1, 8000));
        // Receiver 960,540 scales to 960,540 on the 1920 x 1080 primary and is then shifted by the
        // primary's width, 1920, onto the virtual monitor. The corner 0,0 lands at 1920,0.
        QTRY_COMPARE_WITH_TIMEOUT(pointerOnRoot(), QPoint(1920 + 960, 540), 3000);
        QVERIFY(sim.waitForRecords(QStringLiteral("control"), QStringLiteral("sent"), 2, 4000));
        QTRY_COMPARE_WITH_TIMEOUT(pointerOnRoot(), QPoint(1920, 0), 3000);
        cast.engine.KSStopStreaming();

        // Restores the non-extended setup and removes the virtual monitor.
        setExtendScreenEnable(0);
        QCOMPARE(virtualMonitorPlugOut(), 1);
    }
};

QTEST_GUILESS_MAIN(InputExtendedTest)
#include "tst_input_extended.moc"
