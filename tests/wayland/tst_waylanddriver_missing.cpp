// The Wayland display driver where the session offers no virtual monitor
// (no compositor screen cast, no portal: here no session bus at all): the
// plug-in finds no driver rather than failing silently, the start-up probe
// says "missing", and the engine's plug-in gives up at once with a message
// for the user.
#include "DisplayBackend.h"
#include "DisplayDriver.h"
#include "DisplayTopology.h"
#include "Edid.h"
#include "VirtualMonitor.h"
#include "VirtualMonitorStream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtTest>

class TestWaylandDriverMissing : public QObject
{
    Q_OBJECT

private slots:
    void noMechanismIsMissing()
    {
        QCOMPARE(chooseDisplayBackend(), DisplayBackendKind::Wayland);
        QCOMPARE(VirtualMonitorStream::mechanism(), VirtualMonitorStream::Mechanism::None);
        const auto driver = createDisplayDriver();
        const auto topology = createDisplayTopology();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(driver->plugIn(virtualMonitorEdid()), DisplayDriver::Result::Missing);
        QCOMPARE(driver->plugOut(), DisplayDriver::Result::Missing);
        QVERIFY(takeVirtualMonitorMessage().isEmpty());
        QCOMPARE(plugInVirtualMonitor(*driver, *topology, 3000), 0);
        // The extended choice tells the user, once.
        QVERIFY(takeVirtualMonitorMessage().contains(QLatin1String("cannot add a virtual monitor")));
        QVERIFY(takeVirtualMonitorMessage().isEmpty());
        QCOMPARE(plugOutVirtualMonitor(*driver, *topology), 0);
        QVERIFY(clock.elapsed() < 2000);
        QVector<DisplayDevice> devices;
        QVERIFY(!topology->devices(&devices));
        QVERIFY(!VirtualMonitorStream::instance().isPluggedIn());
        QVERIFY(!VirtualMonitorStream::instance().waitForPicture(0, 1000));
        // An EDID without a mode is refused before anything is asked.
        QCOMPARE(driver->plugIn(QByteArray(128, '\0')), DisplayDriver::Result::Refused);
    }
};

int main(int argc, char *argv[])
{
    qputenv("CASTWELL_SESSION", "wayland");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/castwell-no-bus");
    QCoreApplication app(argc, argv);
    TestWaylandDriverMissing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_waylanddriver_missing.moc"
