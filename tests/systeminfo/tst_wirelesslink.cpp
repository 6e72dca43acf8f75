/*
 * Tests WirelessLink and PlatformWindow::getWlanInfo against a FakeNetworkManager published on a
 * private dbus-daemon. The fake is published on its own connection and then moved to
 * serviceThread, so it can answer while the test thread blocks in WirelessLink's calls over the
 * separate client connection. Each test first loads devices and access points with setNetwork.
 * connectedNetwork checks which access point is chosen and how its fields arrive,
 * unavailableService checks that every failure ends empty, and wlanInfoText checks the formatted
 * text and its log line. init clears silence left by an earlier failed test, and cleanupTestCase
 * restores the system sources and stops the thread.
 */
#include "FakeNetAdapters.h"
#include "FakeNetworkManager.h"
#include "LogCapture.h"
#include "PlatformWindow.h"
#include "PrivateBus.h"
#include "WirelessLink.h"

#include <QThread>
#include <QtTest>

using Devices = QList<FakeNetworkManager::Device>;
using AccessPoints = QList<FakeNetworkManager::AccessPoint>;

namespace {

// Device type and state values the fake serves. In the rows below, only a Wifi device in the
// Activated state yields a network.
const uint Ethernet = 1;
const uint Wifi = 2;
const uint Disconnected = 30;
const uint Activated = 100;

// Object paths are these prefixes plus a number; an access point path of "/" stands for none.
const QString DevicePath = QStringLiteral("/org/freedesktop/NetworkManager/Devices/");
const QString ApPath = QStringLiteral("/org/freedesktop/NetworkManager/AccessPoint/");

} // namespace

// The wireless layer against a NetworkManager that the test serves on a
// private bus, from a thread of its own so that blocking calls get answers.
class WirelessLinkTest : public QObject
{
    Q_OBJECT

    PrivateBus bus;
    QThread serviceThread;
    // Stays null if initTestCase skips, which init checks. After moveToThread it is deleted by
    // deleteLater once serviceThread finishes in cleanupTestCase.
    FakeNetworkManager *manager = nullptr;
    const QString serviceName = QStringLiteral("fake-networkmanager");
    const QString clientName = QStringLiteral("wireless-client");

    // Looks up the named connection opened in initTestCase; every WirelessLink in these tests is
    // built on it.
    QDBusConnection clientBus() const { return QDBusConnection(clientName); }

private slots:
    void initTestCase()
    {
        if (!PrivateBus::isInstalled())
            QSKIP("dbus-daemon is not installed");
        QVERIFY2(bus.start(), qPrintable(bus.failure()));
        QVERIFY(QDBusConnection::connectToBus(bus.address(), serviceName).isConnected());
        QVERIFY(QDBusConnection::connectToBus(bus.address(), clientName).isConnected());
        manager = new FakeNetworkManager;
        // Published on the service connection while still owned by this thread, then moved, so its
        // calls are served from serviceThread from then on.
        QVERIFY(manager->publish(QDBusConnection(serviceName)));
        manager->moveToThread(&serviceThread);
        connect(&serviceThread, &QThread::finished, manager, &QObject::deleteLater);
        serviceThread.start();
    }

    void cleanupTestCase()
    {
        // Undoes the sources that wlanInfoText replaced, so no later user of PlatformWindow sees
        // the fakes.
        PlatformWindow::setSources(PlatformWindow::systemSources());
        QDBusConnection::disconnectFromBus(serviceName);
        QDBusConnection::disconnectFromBus(clientName);
        serviceThread.quit();
        serviceThread.wait();
    }

    void init()
    {
        // Clears the silence that unavailableService sets, in case a failed check there returned
        // before it could reset it.
        if (manager)
            manager->setSilent(false);
    }

    void connectedNetwork_data()
    {
        QTest::addColumn<Devices>("devices");
        QTest::addColumn<AccessPoints>("accessPoints");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QByteArray>("ssid");
        QTest::addColumn<QByteArray>("bssid");
        QTest::addColumn<int>("strength");

        // The first name is UTF-8 bytes with a non-ASCII character; the rows expect those bytes
        // back unchanged.
        const AccessPoints home{{ApPath + "7", "Caf\xc3\xa9 Wi-Fi", "0A:1B:2C:3D:4E:5F", 73},
                                {ApPath + "8", "Other", "00:00:00:00:00:08", 20}};
        // Devices 3 and 4 are both activated Wi-Fi, and the row expects 3's access point 7, so
        // device order decides. The BSSID text is expected as six raw bytes.
        QTest::newRow("first activated Wi-Fi among others")
            << Devices{{DevicePath + "1", Ethernet, Activated, "/"},
                       {DevicePath + "2", Wifi, Disconnected, ApPath + "8"},
                       {DevicePath + "3", Wifi, Activated, ApPath + "7"},
                       {DevicePath + "4", Wifi, Activated, ApPath + "8"}}
            << home << true << QByteArray("Caf\xc3\xa9 Wi-Fi") << QByteArray::fromHex("0a1b2c3d4e5f") << 73;
        // A 40-byte name is expected as its first 32 bytes; the lowercase BSSID text gives the
        // same kind of six-byte value.
        QTest::newRow("long name cut to 32 bytes")
            << Devices{{DevicePath + "3", Wifi, Activated, ApPath + "9"}}
            << AccessPoints{{ApPath + "9", QByteArray(40, 'n'), "a0:b1:c2:d3:e4:f5", 100}} << true
            << QByteArray(32, 'n') << QByteArray::fromHex("a0b1c2d3e4f5") << 100;
        QTest::newRow("no Wi-Fi activated")
            << Devices{{DevicePath + "1", Ethernet, Activated, "/"},
                       {DevicePath + "2", Wifi, Disconnected, ApPath + "8"}}
            << home << false << QByteArray() << QByteArray() << 0;
        // Device 3 is activated with no access point, and the row expects no result even though
        // device 4 after it has one: there is no fallback to later devices.
        QTest::newRow("activated without access point")
            << Devices{{DevicePath + "3", Wifi, Activated, "/"}, {DevicePath + "4", Wifi, Activated, ApPath + "8"}}
            << home << false << QByteArray() << QByteArray() << 0;
        // Access point 99 is not served, so its lookup fails and the result is empty.
        QTest::newRow("access point gone")
            << Devices{{DevicePath + "3", Wifi, Activated, ApPath + "99"}} << home << false << QByteArray()
            << QByteArray() << 0;
        QTest::newRow("no devices") << Devices{} << AccessPoints{} << false << QByteArray() << QByteArray() << 0;
    }

    void connectedNetwork()
    {
        QFETCH(Devices, devices);
        QFETCH(AccessPoints, accessPoints);
        QFETCH(bool, found);
        manager->setNetwork(devices, accessPoints);
        const std::optional<WirelessLink::Connection> link = WirelessLink(clientBus()).connected();
        QCOMPARE(bool(link), found);
        if (!found)
            return;
        QTEST(link->ssid, "ssid");
        QTEST(link->bssid, "bssid");
        QTEST(link->strength, "strength");
    }

    // Each ends in an empty answer rather than a wait without end.
    void unavailableService()
    {
        // A working baseline first, so each empty answer below comes from the one condition
        // changed before it.
        manager->setNetwork({{DevicePath + "3", Wifi, Activated, ApPath + "7"}},
                            {{ApPath + "7", "Home", "0A:1B:2C:3D:4E:5F", 73}});
        QVERIFY(WirelessLink(clientBus()).connected());

        // While silent, the fake does not answer.
        manager->setSilent(true);
        QVERIFY(!WirelessLink(clientBus()).connected());
        manager->setSilent(false);

        // A connection name that was never opened gives an unconnected QDBusConnection.
        QVERIFY(!WirelessLink(QDBusConnection(QStringLiteral("never-connected"))).connected());

        // Without the well-known name there is no service to call; the name is registered again so
        // later tests find it.
        QVERIFY(QDBusConnection(serviceName).unregisterService(QStringLiteral("org.freedesktop.NetworkManager")));
        QVERIFY(!WirelessLink(clientBus()).connected());
        QVERIFY(QDBusConnection(serviceName).registerService(QStringLiteral("org.freedesktop.NetworkManager")));
    }

    void wlanInfoText()
    {
        manager->setNetwork({{DevicePath + "3", Wifi, Activated, ApPath + "7"}},
                            {{ApPath + "7", "Caf\xc3\xa9", "0a:1b:2c:3d:4e:5f", 73}});
        // Starts from the system sources and swaps only the wireless link and the adapters.
        PlatformWindow::Sources s = PlatformWindow::systemSources();
        s.wireless = std::make_shared<const WirelessLink>(clientBus());
        NetAdapter wired;
        wired.description = QStringLiteral("Intel(R) Ethernet Connection");
        wired.type = NetAdapter::TypeEthernet;
        wired.ipv4Addresses << QStringLiteral("10.1.2.3");
        s.adapters = std::make_shared<const FakeNetAdapters>(QVector<NetAdapter>{wired});
        PlatformWindow::setSources(s);
        const QSharedPointer<LogCapture> log = LogCapture::install();

        // The BSSID is served in lower case and expected in upper case.
        QCOMPARE(PlatformWindow::getWlanInfo(),
                 QString::fromUtf8("ssid: Caf\xc3\xa9 bssid: 0A:1B:2C:3D:4E:5F signal: 73 IP: 10.1.2.3"));
        // The pattern ends with the closing quote and space of a logged item; exactly one match
        // means one DEBUG line for one call.
        const QStringList lines = log->matching(QStringLiteral("bssid: 0A:1B:2C:3D:4E:5F signal: 73 IP: 10.1.2.3\" "));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].startsWith(QLatin1String("DEBUG ")));

        // With no devices, the text is empty and no ssid line is logged.
        manager->setNetwork({}, {});
        log->clear();
        QCOMPARE(PlatformWindow::getWlanInfo(), QString());
        QVERIFY(log->matching(QStringLiteral("ssid: ")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(WirelessLinkTest)
#include "tst_wirelesslink.moc"
