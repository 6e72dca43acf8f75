/*
 * Builds a small copy of the sysfs network tree in a temporary folder and checks how
 * LinuxNetAdapters types and describes interfaces from it. Each interface gets a device folder
 * holding net/<name> with its ARP type file, a wireless folder for Wi-Fi, driver and device links,
 * and a class/net/<name> link back to it. initTestCase builds the tree once, and each describes
 * row reads one name from it. describedAdaptersPickTheBuiltInWifi passes the described entries,
 * with fixed addresses, through the identity rules. realSystemListsLoopback alone reads this
 * machine.
 */
#include "FakeNetAdapters.h"
#include "LinuxNetAdapters.h"
#include "MachineIdentity.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The Linux adapter list: typing and describing from a sysfs tree built in a
// temporary folder, and a smoke run over the real system.
class LinuxNetAdaptersTest : public QObject
{
    Q_OBJECT

    QTemporaryDir root;

    // An interface whose device folder is devicePath (relative to the tree),
    // bound to driver when one is given.
    void addInterface(const QString &name, const QString &devicePath, int arpType, bool wireless,
                      const QString &driver = QString())
    {
        QDir top(root.path());
        const QString netDir = devicePath + QStringLiteral("/net/") + name;
        QVERIFY(top.mkpath(netDir));
        QFile type(top.filePath(netDir + QStringLiteral("/type")));
        QVERIFY(type.open(QIODevice::WriteOnly));
        type.write(QByteArray::number(arpType) + '\n');
        if (wireless)
            QVERIFY(top.mkpath(netDir + QStringLiteral("/wireless")));
        if (!driver.isEmpty()) {
            const QString driverDir = QStringLiteral("bus/drivers/") + driver;
            QVERIFY(top.mkpath(driverDir));
            // Left unchecked because two interfaces can share one device folder: the Wi-Fi and its
            // Wi-Fi Direct entry both use 0000:00:14.3, so the second attempt finds the link
            // already there.
            QFile::link(top.filePath(driverDir), top.filePath(devicePath + QStringLiteral("/driver")));
            // The device link points back at the device folder that holds the driver link.
            // Interfaces with no driver, docker0 and lo, get neither link.
            QVERIFY(QFile::link(top.filePath(devicePath), top.filePath(netDir + QStringLiteral("/device"))));
        }
        QVERIFY(top.mkpath(QStringLiteral("class/net")));
        // As in sysfs, class/net holds only links into the device tree, and the reader is given
        // the class/net path.
        QVERIFY(QFile::link(top.filePath(netDir), top.filePath(QStringLiteral("class/net/") + name)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        // In the tree, the wlx and enx entries differ from the rest by sitting below a usb1 or
        // usb2 folder in their device paths.
        addInterface("wlp0s20f3", "devices/pci0000:00/0000:00:14.3", 1, true, "iwlwifi");
        addInterface("wlx00c0ca", "devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0", 1, true, "rtl8xxxu");
        addInterface("p2p-wlp0s20f3-0", "devices/pci0000:00/0000:00:14.3", 1, true, "iwlwifi");
        addInterface("enp0s31f6", "devices/pci0000:00/0000:00:1f.6", 1, false, "e1000e");
        addInterface("enx00e04c", "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0", 1, false, "r8152");
        addInterface("docker0", "devices/virtual", 1, false);
        // lo alone gets ARP type 772, which the loopback row expects back as TypeLoopback; every
        // other entry uses 1.
        addInterface("lo", "devices/virtual", 772, false);
    }

    void describes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("usb");
        QTest::addColumn<QString>("description");
        QTest::newRow("built-in Wi-Fi") << "wlp0s20f3" << NetAdapter::TypeWireless << false << "iwlwifi wireless adapter";
        QTest::newRow("USB Wi-Fi") << "wlx00c0ca" << NetAdapter::TypeWireless << true << "rtl8xxxu wireless adapter";
        // It has the same device, driver and wireless folder as the built-in Wi-Fi, so only its
        // p2p- name sets it apart, yet it is described as virtual.
        QTest::newRow("Wi-Fi Direct") << "p2p-wlp0s20f3-0" << NetAdapter::TypeWireless << false
                                      << "Wi-Fi Direct virtual adapter";
        QTest::newRow("Ethernet") << "enp0s31f6" << NetAdapter::TypeEthernet << false << "e1000e Ethernet adapter";
        QTest::newRow("USB Ethernet") << "enx00e04c" << NetAdapter::TypeEthernet << true << "r8152 Ethernet adapter";
        // ARP type 1 with no driver gives an Ethernet type but the virtual description.
        QTest::newRow("bridge") << "docker0" << NetAdapter::TypeEthernet << false << "Virtual network adapter";
        QTest::newRow("loopback") << "lo" << NetAdapter::TypeLoopback << false << "Virtual network adapter";
        // gone0 has no entry under class/net, and the reader answers TypeOther, not USB, and the
        // virtual description instead of failing.
        QTest::newRow("vanished") << "gone0" << NetAdapter::TypeOther << false << "Virtual network adapter";
    }

    void describes()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(bool, usb);
        QFETCH(QString, description);
        NetAdapter a;
        a.name = name;
        // describe fills type, usb and description from the name alone.
        LinuxNetAdapters(root.filePath(QStringLiteral("class/net"))).describe(a);
        QCOMPARE(a.type, type);
        QCOMPARE(a.usb, usb);
        QCOMPARE(a.description, description);
    }

    // The described adapters through the identity rules: the built-in Wi-Fi
    // gives the MAC, the wired one the address, virtual ones nothing.
    void describedAdaptersPickTheBuiltInWifi()
    {
        const LinuxNetAdapters sysfs(root.filePath(QStringLiteral("class/net")));
        const struct
        {
            const char *name, *ip, *mac, *permanent;
        } rows[] = {
            {"docker0", "172.17.0.1", "0242ac110001", "000000000000"},
            {"wlx00c0ca", "192.168.1.20", "00c0ca000001", "00c0ca000001"},
            {"p2p-wlp0s20f3-0", "192.168.49.1", "a2b1c2d3e4f5", "a0b1c2d3e4f5"},
            {"wlp0s20f3", "192.168.1.10", "a0b1c2d3e4f5", "a0b1c2d3e4f5"},
            {"enx00e04c", "10.0.0.8", "00e04c000001", "00e04c000001"},
        };
        QVector<NetAdapter> list;
        for (const auto &row : rows) {
            NetAdapter a;
            a.name = QString::fromLatin1(row.name);
            // Described first, so type, usb flag and description come from the tree while the
            // addresses come from the row.
            sysfs.describe(a);
            a.ipv4Addresses << QString::fromLatin1(row.ip);
            a.mac = QByteArray::fromHex(row.mac);
            a.permanentMac = QByteArray::fromHex(row.permanent);
            list << a;
        }
        const FakeNetAdapters source(list);
        QCOMPARE(machineIP(source), QStringLiteral("10.0.0.8"));
        QCOMPARE(permanentMacAddress(source), QStringLiteral("a0:b1:c2:d3:e4:f5"));
    }

    void realSystemListsLoopback()
    {
        const std::optional<QVector<NetAdapter>> list = LinuxNetAdapters().adapters();
        QVERIFY(list);
        const auto lo = std::find_if(list->cbegin(), list->cend(), [](const NetAdapter &a) { return a.name == "lo"; });
        QVERIFY(lo != list->cend());
        QCOMPARE(lo->type, NetAdapter::TypeLoopback);
        QVERIFY(lo->description.contains(QLatin1String("Virtual")));
        QVERIFY(!lo->usb);
        // Only non-empty text is needed here: with a source, machineIP gives UNKNOWN IP rather
        // than an empty string when nothing qualifies.
        QVERIFY(!machineIP().isEmpty());
        QVERIFY(!machineMacAddress().isEmpty());
        QVERIFY(!isUsbAdapter(QStringLiteral("lo")));
        qInfo() << "this system:" << machineIP() << machineMacAddress();
    }
};

QTEST_GUILESS_MAIN(LinuxNetAdaptersTest)
#include "tst_linuxnetadapters.moc"
