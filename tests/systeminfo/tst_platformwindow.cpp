/*
 * Checks PlatformWindow's system reports by swapping one of its sources at a time for a fake: a
 * fixed adapter list, or DMI, meminfo and cpuinfo files written into a temporary folder. The
 * route-table parser reads a generated file. Data-driven tests pair each row with the exact value
 * or text expected, and cleanup puts the system sources back after every test function so no fake
 * carries over. The user-name test runs a probe binary under env -i, so the child's environment is
 * exactly the row's entries in their order.
 */
#include "CpuInfo.h"
#include "DmiFacts.h"
#include "FakeNetAdapters.h"
#include "LinuxNetAdapters.h"
#include "MemoryStatus.h"
#include "PlatformWindow.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace {

using AdapterList = QVector<NetAdapter>;

// Type constants used in the adapter rows below.
const int Eth = NetAdapter::TypeEthernet;
const int Wifi = NetAdapter::TypeWireless;
const int Other = NetAdapter::TypeOther;

NetAdapter adapter(const QString &description, int type, const QString &ip, const QByteArray &macHex,
                   const QByteArray &permanentHex = QByteArray(), const QString &gateway = QString())
{
    NetAdapter a;
    // The name is the description's first word in lower case, e.g. "Wireless Adapter X" gives
    // "wireless".
    a.name = description.section(QLatin1Char(' '), 0, 0).toLower();
    a.description = description;
    a.type = type;
    // An empty ip leaves the adapter with no IPv4 address.
    if (!ip.isEmpty())
        a.ipv4Addresses << ip;
    // Hex text becomes raw bytes; an empty string gives an empty MAC, which the rows use for no
    // permanent address.
    a.mac = QByteArray::fromHex(macHex);
    a.permanentMac = QByteArray::fromHex(permanentHex);
    a.gateway = gateway;
    return a;
}

void writeFile(const QString &path, const QByteArray &content)
{
    // Parent folders are made first; a failed check here ends only this helper, but the test is
    // still marked failed.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A route table field: the address's network-order bytes read as one
// number, the way the kernel prints it.
QByteArray routeHex(const char *address)
{
    const quint32 networkOrder = qToBigEndian(QHostAddress(QString::fromLatin1(address)).toIPv4Address());
    quint32 printed = 0;
    std::memcpy(&printed, &networkOrder, sizeof printed);
    return QByteArray::number(printed, 16).rightJustified(8, '0').toUpper();
}

QByteArray routeLine(const char *iface, const char *destination, const char *gateway, const char *flags,
                     const char *mask)
{
    // Columns follow the header: Iface, Destination, Gateway, Flags, RefCnt 0, Use 0, Metric 100,
    // Mask, then MTU, Window and IRTT as 0.
    return QByteArray(iface) + '\t' + routeHex(destination) + '\t' + routeHex(gateway) + '\t' + flags
        + "\t0\t0\t100\t" + routeHex(mask) + "\t0\t0\t0\n";
}

} // namespace

// Lets AdapterList be a QTest data column.
Q_DECLARE_METATYPE(AdapterList)

class PlatformWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    template <typename Member, typename Source>
    void use(Member member, std::shared_ptr<Source> source)
    {
        // Starts from the system sources, so only the one member named by member becomes a fake.
        PlatformWindow::Sources s = PlatformWindow::systemSources();
        // member is a pointer to a Sources member, e.g. &PlatformWindow::Sources::adapters.
        s.*member = std::move(source);
        PlatformWindow::setSources(s);
    }
    void useAdapters(const AdapterList &list)
    {
        use(&PlatformWindow::Sources::adapters, std::make_shared<const FakeNetAdapters>(list));
    }

private slots:
    // QTest calls cleanup after every test function, so each one starts with the system sources.
    void cleanup() { PlatformWindow::setSources(PlatformWindow::systemSources()); }

    void addressAndMac_data()
    {
        QTest::addColumn<AdapterList>("list");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("wifiMac");
        QTest::addColumn<QString>("mac");

        QTest::newRow("wired without address, connected Wi-Fi")
            << AdapterList{adapter("Intel(R) Ethernet Connection I219-V", Eth, "0.0.0.0", "001a2b3c4d5e",
                                   "001a2b3c4d5e"),
                           adapter("Intel(R) Wi-Fi 6 AX201", Wifi, "192.168.1.10", "a0b1c2d3e4f5", "a0b1c2d3e4f6")}
            << "192.168.1.10" << "A0B1C2D3E4F6" << "A0B1C2D3E4F6";
        // The MAC walk does not skip virtual adapters.
        QTest::newRow("VMware first")
            << AdapterList{adapter("VMware Virtual Ethernet Adapter for VMnet8", Eth, "192.168.79.1", "005056c00008",
                                   "005056c00008"),
                           adapter("Realtek PCIe GbE Family Controller", Eth, "10.0.0.5", "00e04c680001",
                                   "00e04c680001")}
            << "10.0.0.5" << "" << "005056C00008";
        // The IP is the first adapter's, even though the second adapter is the MAC source.
        QTest::newRow("PCI in upper case is wired and ends the walk")
            << AdapterList{adapter("Broadcom PCIe Wireless", Wifi, "192.168.1.11", "001122334455"),
                           adapter("Intel Wireless", Wifi, "192.168.1.10", "001122334466")}
            << "192.168.1.11" << "001122334466" << "001122334466";
        // Compared with the row above, only the case of "pci" differs, and the IP moves to the
        // second adapter.
        QTest::newRow("pci in lower case is not, the last wireless wins")
            << AdapterList{adapter("Broadcom pcie Wireless", Wifi, "192.168.1.11", "001122334455"),
                           adapter("Intel Wireless", Wifi, "192.168.1.10", "001122334466")}
            << "192.168.1.10" << "001122334466" << "001122334466";
        QTest::newRow("Pci in mixed case on another type counts for nothing")
            << AdapterList{adapter("Realtek Pci Adapter", Other, "10.0.0.1", "001122334477"),
                           adapter("Intel Wireless", Wifi, "192.168.1.10", "001122334466")}
            << "192.168.1.10" << "001122334466" << "001122334466";
        QTest::newRow("Pci in mixed case on type 6 is wired")
            << AdapterList{adapter("Realtek Pci Adapter", Eth, "10.0.0.1", "001122334477"),
                           adapter("Intel Wireless", Wifi, "192.168.1.10", "001122334466")}
            << "10.0.0.1" << "001122334466" << "001122334466";
        // With no permanent addresses, the current ones are used, and the second Wi-Fi adapter
        // supplies the IP and both MACs.
        QTest::newRow("two Wi-Fi without permanent address")
            << AdapterList{adapter("Intel Wireless", Wifi, "192.168.1.10", "020000000001"),
                           adapter("Realtek Wireless", Wifi, "192.168.1.20", "020000000002")}
            << "192.168.1.20" << "020000000002" << "020000000002";
        // No adapter has an IP, so the text is "UNKNOWN IP"; the MAC is the first Ethernet
        // adapter's permanent address, not its current one.
        QTest::newRow("no Wi-Fi: first Ethernet's permanent address")
            << AdapterList{adapter("Intel Ethernet", Eth, "", "02000000000a", "001a2b3c4d5e"),
                           adapter("Realtek Ethernet", Eth, "", "02000000000b", "00aabbccddee")}
            << "UNKNOWN IP" << "" << "001A2B3C4D5E";
        // A Wi-Fi MAC of all zeros leaves wifiMac empty, and the overall MAC falls back to the
        // Ethernet adapter's.
        QTest::newRow("all-zero Wi-Fi address falls back to Ethernet")
            << AdapterList{adapter("Intel Wireless", Wifi, "", "000000000000"),
                           adapter("Intel Ethernet", Eth, "169.254.1.1", "001a2b3c4d5e")}
            << "169.254.1.1" << "" << "001A2B3C4D5E";
        QTest::newRow("all-zero addresses everywhere")
            << AdapterList{adapter("Intel Wireless", Wifi, "", "000000000000"),
                           adapter("Virtual bridge", Eth, "", "", "000000000000")}
            << "UNKNOWN IP" << "" << "";
        // ethtool answers zeros for drivers that do not know a burnt-in one.
        QTest::newRow("zero permanent address counts as no answer")
            << AdapterList{adapter("Intel Wireless", Wifi, "192.168.1.10", "a0b1c2d3e4f5", "000000000000")}
            << "192.168.1.10" << "A0B1C2D3E4F5" << "A0B1C2D3E4F5";
        // A loopback adapter gives neither an IP nor a MAC.
        QTest::newRow("loopback only")
            << AdapterList{adapter("Virtual network adapter", NetAdapter::TypeLoopback, "127.0.0.1", "")}
            << "UNKNOWN IP" << "" << "";
        QTest::newRow("no adapters") << AdapterList{} << "UNKNOWN IP" << "" << "";
    }

    void addressAndMac()
    {
        QFETCH(AdapterList, list);
        QFETCH(QString, ip);
        QFETCH(QString, wifiMac);
        QFETCH(QString, mac);
        useAdapters(list);
        // Each public getter must agree with the helper it wraps: getLocalIP with pickLocalIPv4,
        // and getMacAddress with preferredAdapterMac.
        QCOMPARE(PlatformWindow::pickLocalIPv4(), ip);
        QCOMPARE(PlatformWindow::getLocalIP(), ip);
        QCOMPARE(PlatformWindow::adapterMacOfType(Wifi), wifiMac);
        QCOMPARE(PlatformWindow::preferredAdapterMac(), mac);
        QCOMPARE(PlatformWindow::getMacAddress(), mac);
    }

    void unreadableListMeansNoAdapters()
    {
        auto fake = std::make_shared<FakeNetAdapters>();
        // An unreadable adapter list must read like an empty one, and the adapter text is empty.
        fake->setUnreadable();
        // Converted to the source's const base type before use() stores it.
        use(&PlatformWindow::Sources::adapters, std::shared_ptr<const NetAdapters>(fake));
        QCOMPARE(PlatformWindow::pickLocalIPv4(), QStringLiteral("UNKNOWN IP"));
        QCOMPARE(PlatformWindow::preferredAdapterMac(), QString());
        QCOMPARE(PlatformWindow::getAdaptersText(), QString());
    }

    void adaptersText()
    {
        useAdapters({
            adapter("VMware Virtual Ethernet Adapter", Eth, "192.168.79.1", "005056c00008", "", "192.168.79.2"),
            adapter("Intel(R) Ethernet Connection I219-V", Eth, "192.168.1.5", "001A2B3C4D5E", "", "192.168.1.1"),
            adapter("Intel(R) Wi-Fi 6 AX201", Wifi, "10.20.0.7", "A0B1C2D3E4F5"),
            adapter("Bluetooth Device (Personal Area Network)", Other, "169.254.3.3", "00aa00aa00aa"),
            adapter("Realtek Wireless", Wifi, "0.0.0.0", "020000000002"),
            adapter("Virtual network adapter", NetAdapter::TypeLoopback, "127.0.0.1", ""),
        });
        QCOMPARE(PlatformWindow::getAdaptersText().toUtf8(),
                 QByteArray("Intel(R) Ethernet Connection I219-V\r\n"
                            "ETHERNET: 192.168.1.5 GateWay: 192.168.1.1 MAC: 001a2b3c4d5e\r\n"
                            "Intel(R) Wi-Fi 6 AX201\r\n"
                            "WLAN: 10.20.0.7 GateWay:  MAC: a0b1c2d3e4f5\r\n"
                            "Bluetooth Device (Personal Area Network)\r\n"
                            "Realtek Wireless\r\n"));
    }

    void defaultGateways()
    {
        // Only two rows count as default gateways: the first wlan0 default with flags 0003, and
        // lo's. The second wlan0 default is left out, as are the rows with a non-zero destination,
        // tun0 with flags 0001 (no gateway bit) and eth1 with flags 0002 (no up bit).
        const QByteArray table = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
            + routeLine("wlan0", "0.0.0.0", "192.168.1.1", "0003", "0.0.0.0")
            + routeLine("wlan0", "0.0.0.0", "192.168.1.254", "0003", "0.0.0.0")
            + routeLine("wlan0", "192.168.1.0", "0.0.0.0", "0001", "255.255.255.0")
            + routeLine("eth0", "10.8.0.0", "10.0.0.1", "0003", "255.255.0.0")
            + routeLine("tun0", "0.0.0.0", "0.0.0.0", "0001", "0.0.0.0")
            + routeLine("eth1", "0.0.0.0", "172.17.0.1", "0002", "0.0.0.0")
            + routeLine("lo", "0.0.0.0", "127.0.0.254", "0003", "0.0.0.0");
        const QString route = dir.filePath(QStringLiteral("route"));
        writeFile(route, table);
        const QHash<QString, QString> gateways = LinuxNetAdapters::readDefaultGateways(route);
        QCOMPARE(gateways, (QHash<QString, QString>{{"wlan0", "192.168.1.1"}, {"lo", "127.0.0.254"}}));

        // The system's adapters take their gateway from the table.
        const std::optional<AdapterList> list = LinuxNetAdapters(QStringLiteral("/sys/class/net"), route).adapters();
        QVERIFY(list);
        const auto lo = std::find_if(list->cbegin(), list->cend(), [](const NetAdapter &a) { return a.name == "lo"; });
        QVERIFY(lo != list->cend());
        QCOMPARE(lo->gateway, QStringLiteral("127.0.0.254"));
        // A missing route file gives an empty hash.
        QVERIFY(LinuxNetAdapters::readDefaultGateways(dir.filePath(QStringLiteral("missing"))).isEmpty());
    }

    void wmiQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QByteArray>("text");
        const QString product = QStringLiteral("SELECT * FROM Win32_ComputerSystemProduct");
        const QString board = QStringLiteral("SELECT * FROM Win32_BaseBoard");
        QTest::newRow("vendor") << product << "Vendor" << 512 << true << QByteArray("LENOVO");
        // Size 5 leaves room for four characters and the terminator, so "20L8S02D00" becomes
        // "20L8".
        QTest::newRow("board cut to size - 1") << board << "Product" << 5 << true << QByteArray("20L8");
        QTest::newRow("room for the terminator only") << board << "Product" << 1 << true << QByteArray();
        // A zero size fails outright, while size 1 above still succeeds with an empty string.
        QTest::newRow("no room at all") << board << "Product" << 0 << false << QByteArray();
        QTest::newRow("unknown property") << board << "SerialNumber" << 512 << false << QByteArray();
        QTest::newRow("unknown query") << "SELECT * FROM Win32_BIOS" << "Vendor" << 512 << false << QByteArray();
    }

    void wmiQuery()
    {
        QFETCH(QString, query);
        QFETCH(QString, property);
        QFETCH(int, size);
        QFETCH(bool, found);
        QFETCH(QByteArray, text);
        const QString root = dir.filePath(QStringLiteral("dmi"));
        // The values end in a newline, which the expected texts do not have.
        writeFile(root + QStringLiteral("/sys_vendor"), "LENOVO\n");
        writeFile(root + QStringLiteral("/board_name"), "20L8S02D00\n");
        use(&PlatformWindow::Sources::dmi, std::make_shared<const DmiFacts>(root));

        // A sentinel behind the buffer catches a write past its end.
        QByteArray buffer(size + 1, 'x');
        QCOMPARE(PlatformWindow::wmiQuery(query, property, buffer.data(), size), found);
        // Whatever the result, the byte at index size must stay untouched.
        QCOMPARE(buffer.at(size), 'x');
        if (found) {
            QCOMPARE(QByteArray(buffer.constData()), text);
            // The terminator sits right after the expected text.
            QCOMPARE(buffer.at(text.size()), '\0');
        }
    }

    void vendorAndBoard()
    {
        const QString root = dir.filePath(QStringLiteral("dmi-board-only"));
        writeFile(root + QStringLiteral("/board_name"), "20L8S02D00\n");
        use(&PlatformWindow::Sources::dmi, std::make_shared<const DmiFacts>(root));
        QCOMPARE(PlatformWindow::getBoardProduct(), QStringLiteral("20L8S02D00"));
        // With no sys_vendor file, the vendor is empty while the board is still read.
        QCOMPARE(PlatformWindow::getVendor(), QString());
    }

    void memoryText_data()
    {
        QTest::addColumn<QByteArray>("meminfo");
        QTest::addColumn<QString>("text");
        const QString note = QStringLiteral(" (NOTE: 2 or 4 gigs max is normal for 32bit programs)");
        // 16303480 kB / 1024 gives 15921 MB. Free comes from MemAvailable, 9876543 / 1024 = 9645,
        // not from MemFree, and the remainder is dropped.
        QTest::newRow("available") << QByteArray("MemTotal:       16303480 kB\nMemFree:         1000000 kB\n"
                                                 "MemAvailable:    9876543 kB\nBuffers:          300000 kB\n")
                                   << "Physical Memory: 15921MB Total, 9645MB Free" + note;
        // Without MemAvailable, free falls back to MemFree: 512000 / 1024 = 500.
        QTest::newRow("old kernel without MemAvailable")
            << QByteArray("MemTotal:        2048000 kB\nMemFree:          512000 kB\n")
            << "Physical Memory: 2000MB Total, 500MB Free" + note;
    }

    void memoryText()
    {
        QFETCH(QByteArray, meminfo);
        QFETCH(QString, text);
        const QString path = dir.filePath(QStringLiteral("meminfo"));
        writeFile(path, meminfo);
        use(&PlatformWindow::Sources::memory, std::make_shared<const MemoryStatus>(path));
        QCOMPARE(PlatformWindow::getMemoryInfo(), text);
    }

    void cpuText_data()
    {
        QTest::addColumn<QByteArray>("cpuinfo");
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<QByteArray>("max");
        QTest::addColumn<QString>("text");
        const QByteArray intel = "processor\t: 0\nvendor_id\t: GenuineIntel\n"
                                 "model name\t: Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz\ncpu MHz\t\t: 799.987\n\n"
                                 "processor\t: 1\nmodel name\t: Other\ncpu MHz\t\t: 3400.000\n";
        const QString name = QStringLiteral("Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz");
        // base_frequency in kHz takes precedence over cpuinfo_max_freq: 1900000 gives 1900MHz.
        QTest::newRow("nominal clock") << intel << QByteArray("1900000\n") << QByteArray("4200000\n")
                                       << name + " 1900MHz";
        QTest::newRow("highest clock") << intel << QByteArray() << QByteArray("4200000\n") << name + " 4200MHz";
        // Without cpufreq files, the first processor's cpu MHz of 799.987 is cut to 799, and the
        // second processor's line is ignored.
        QTest::newRow("no cpufreq: first processor's clock")
            << intel << QByteArray() << QByteArray() << name + " 799MHz";
        QTest::newRow("no clock at all") << QByteArray("model name\t: AMD EPYC\n") << QByteArray() << QByteArray()
                                         << "AMD EPYC";
        // Without a model name the text is empty, even though a clock is available.
        QTest::newRow("no model name") << QByteArray("processor\t: 0\nBogoMIPS\t: 48.00\n") << QByteArray()
                                       << QByteArray("1800000\n") << "";
    }

    void cpuText()
    {
        QFETCH(QByteArray, cpuinfo);
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, max);
        QFETCH(QString, text);
        // A fresh folder for each row, so a frequency file written for one row is absent in the
        // next.
        QTemporaryDir cpu;
        writeFile(cpu.filePath(QStringLiteral("cpuinfo")), cpuinfo);
        const QString freq = cpu.filePath(QStringLiteral("cpufreq"));
        QVERIFY(QDir().mkpath(freq));
        if (!base.isEmpty())
            writeFile(freq + QStringLiteral("/base_frequency"), base);
        if (!max.isEmpty())
            writeFile(freq + QStringLiteral("/cpuinfo_max_freq"), max);
        use(&PlatformWindow::Sources::cpu,
            std::make_shared<const CpuInfo>(cpu.filePath(QStringLiteral("cpuinfo")), freq));
        QCOMPARE(PlatformWindow::getCpuInfo(), text);
    }

    void fixedTexts()
    {
        // The version text is a constant, two spaces included.
        QCOMPARE(PlatformWindow::getVersionText(), QStringLiteral("BrivanoClient:1.3.0.827  50"));
        // This test runs without an X display.
        QCOMPARE(PlatformWindow::getAeroState(), QString());
    }

    // The environment's entries in their order, through a child started with
    // exactly those entries.
    void userName_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("name");
        QTest::newRow("USERNAME before USER") << QStringList{"USER=bob", "USERNAME=robert"} << "robert";
        // USERDOMAIN, the first entry starting with USER, wins over a later USER.
        QTest::newRow("first entry beginning with USER")
            << QStringList{"PATH=/bin", "USERDOMAIN=CORP", "USER=bob"} << "CORP";
        // Because USERNAME's value contains =, the result comes from HOSTNAME, not from USER=bob.
        QTest::newRow("a value with = passes to the next pattern")
            << QStringList{"USERNAME=a=b", "USER=bob", "HOSTNAME=pc1"} << "pc1";
        QTest::newRow("domain name last") << QStringList{"DOMAINNAME=lan", "LANG=C"} << "lan";
        // Names that merely contain USER or HOSTNAME do not match, which leaves "unknown".
        QTest::newRow("patterns match whole names only") << QStringList{"XUSER=x", "MYHOSTNAME=y"} << "unknown";
        QTest::newRow("empty environment") << QStringList{} << "unknown";
    }

    void userName()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, name);
        const QString env = QStandardPaths::findExecutable(QStringLiteral("env"));
        QVERIFY(!env.isEmpty());
        QProcess probe;
        // env -i starts the probe with only the row's entries, in that order, so the test's own
        // environment cannot leak in.
        probe.start(env, QStringList{QStringLiteral("-i")} + environment
                             + QStringList{testenv::binary(QStringLiteral("systeminfo_username_probe"))});
        QVERIFY(probe.waitForFinished(10000));
        QCOMPARE(probe.exitCode(), 0);
        // The probe must print the name alone, with no line end.
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()), name);
    }
};

// A main with QCoreApplication only, so no GUI application is created.
QTEST_GUILESS_MAIN(PlatformWindowTest)
#include "tst_platformwindow.moc"
