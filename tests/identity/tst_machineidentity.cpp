/*
 * Checks how machineIP and permanentMacAddress pick an address and a MAC from an adapter list, how
 * isUsbAdapter finds an adapter by name, MAC formatting, and how readClientName and machineName
 * read the client name from an ini file in the data folder. Each identity row builds a list with
 * the adapter helper, serves it through FakeNetAdapters and expects exact strings. The client name
 * rows delete any earlier ini file before writing their own.
 */
#include "DataFolder.h"
#include "FakeNetAdapters.h"
#include "MachineIdentity.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostInfo>
#include <QSettings>
#include <QtTest>

namespace {

using AdapterList = QVector<NetAdapter>;

// Builds an adapter from hex text. An empty ip gives no IPv4 address, and an empty permanentHex
// gives an empty permanentMac, which stands for an adapter with no permanent address.
NetAdapter adapter(const QString &name, const QString &description, int type, const QString &ip,
                   const QByteArray &macHex, const QByteArray &permanentHex = QByteArray(), bool usb = false)
{
    NetAdapter a;
    a.name = name;
    a.description = description;
    a.type = type;
    if (!ip.isEmpty())
        a.ipv4Addresses << ip;
    a.mac = QByteArray::fromHex(macHex);
    a.permanentMac = QByteArray::fromHex(permanentHex);
    a.usb = usb;
    return a;
}

const int Eth = NetAdapter::TypeEthernet;
const int Wifi = NetAdapter::TypeWireless;

} // namespace

// Registers the list type so it can serve as a QTest data column.
Q_DECLARE_METATYPE(AdapterList)

class MachineIdentityTest : public QObject
{
    Q_OBJECT

    QString kestroIni() const { return dataFolderPath() + QStringLiteral("/Kestro.ini"); }

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        QVERIFY(ensureDataFolder());
    }

    void identity_data()
    {
        QTest::addColumn<AdapterList>("list");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mac");

        // The USB stick comes first and has its own permanent address, yet the built-in Wi-Fi
        // gives both answers. Its permanent address differs from its list address in the last
        // digit and is in upper case, so the expected a0:b1:c2:d3:e4:f6 shows that the permanent
        // address was taken and lowered.
        const AdapterList builtInAndStick{
            adapter("{usb}", "TP-Link Wireless USB Adapter", Wifi, "192.168.1.20", "020000000001", "02000000aa01", true),
            adapter("{int}", "Intel(R) Wi-Fi 6 AX201 160MHz", Wifi, "192.168.1.10", "a0b1c2d3e4f5", "A0B1C2D3E4F6"),
        };
        QTest::newRow("built-in Wi-Fi and USB stick")
            << builtInAndStick << "192.168.1.10" << "a0:b1:c2:d3:e4:f6";

        // Only wireless adapters give a MAC, so the Ethernet card's permanent address is ignored
        // and the placeholder comes back.
        QTest::newRow("Ethernet only") << AdapterList{adapter("{e}", "Realtek Gaming GbE Family Controller", Eth,
                                                              "10.0.0.5", "001a2b3c4d5e", "001a2b3c4d5e")}
                                       << "10.0.0.5" << "UNKNOWN MAC";

        QTest::newRow("PCI in the description counts as wired and wins")
            << AdapterList{adapter("{e0}", "Intel(R) Ethernet Connection I219-V", Eth, "0.0.0.0", "00aa00aa00aa"),
                           adapter("{w}", "Realtek RTL8822CE 802.11ac PCIe Adapter", Wifi, "192.168.1.30",
                                   "1c1c1c1c1c1c", "1c1c1c1c1c1d"),
                           adapter("{e1}", "Intel(R) I210 Gigabit Network Connection", Eth, "10.0.0.9", "00bb00bb00bb")}
            << "192.168.1.30" << "1c:1c:1c:1c:1c:1d";

        // With no permanent address the MAC is the list address as plain hex, without the colons
        // that permanent results get.
        QTest::newRow("pci in lower case does not")
            << AdapterList{adapter("{w}", "Generic pcie wireless", Wifi, "192.168.1.40", "1c1c1c1c1c1c"),
                           adapter("{e}", "Intel(R) I210 Gigabit Network Connection", Eth, "10.0.0.9", "00bb00bb00bb")}
            << "10.0.0.9" << "1c1c1c1c1c1c";

        QTest::newRow("ethernet in the text counts as wired whatever the type")
            << AdapterList{adapter("{w}", "Killer Wi-Fi", Wifi, "192.168.1.41", "1c1c1c1c1c1c"),
                           adapter("{x}", "Some Ethernet Thing", NetAdapter::TypeOther, "10.0.0.12", "00bb00bb00bb")}
            << "10.0.0.12" << "1c1c1c1c1c1c";

        QTest::newRow("unconnected and loopback addresses are passed over")
            << AdapterList{adapter("{e}", "Intel(R) Ethernet Connection", Eth, "0.0.0.0", "00aa00aa00aa"),
                           adapter("{l}", "Loopback Ethernet", Eth, "127.0.0.1", "000000000000"),
                           adapter("{w1}", "Intel(R) Wi-Fi 6", Wifi, "192.168.1.50", "a0a0a0a0a0a0"),
                           adapter("{w2}", "Qualcomm Wi-Fi", Wifi, "0.0.0.0", "b0b0b0b0b0b0")}
            << "192.168.1.50" << "b0b0b0b0b0b0";

        // All three virtual adapters are dropped for both answers, including the Wi-Fi Direct one
        // that has a permanent address, which leaves only {w}.
        QTest::newRow("virtual, VMware and Wi-Fi Direct adapters are skipped")
            << AdapterList{adapter("{v1}", "VMware Network Adapter VMnet8", Eth, "192.168.56.1", "005056c00008"),
                           adapter("{v2}", "Hyper-V Virtual Ethernet Adapter", Eth, "172.20.0.1", "00155d000001"),
                           adapter("{d}", "Microsoft Wi-Fi Direct Virtual Adapter #2", Wifi, "192.168.137.1",
                                   "a2a2a2a2a2a2", "a2a2a2a2a2a3"),
                           adapter("{w}", "Intel(R) Wi-Fi 6", Wifi, "192.168.1.60", "a0a0a0a0a0a0", "a0a0a0a0a0a1")}
            << "192.168.1.60" << "a0:a0:a0:a0:a0:a1";

        // The IP is {w3}'s as the last wireless address. The MAC is {w2}'s permanent address, the
        // first one present, since {w1} has none.
        QTest::newRow("the last wireless address wins, the first answering driver wins")
            << AdapterList{adapter("{w1}", "Wi-Fi one", Wifi, "192.168.1.71", "111111111111"),
                           adapter("{w2}", "Wi-Fi two", Wifi, "192.168.1.72", "222222222222", "2222222222aa"),
                           adapter("{w3}", "Wi-Fi three", Wifi, "192.168.1.73", "333333333333", "3333333333aa")}
            << "192.168.1.73" << "22:22:22:22:22:aa";

        // With no addresses the IP is the placeholder, and with no permanent addresses the MAC
        // falls back to the last list address, {w2}'s.
        QTest::newRow("no driver answers: the last list address")
            << AdapterList{adapter("{w1}", "Wi-Fi one", Wifi, "", "111111111111"),
                           adapter("{w2}", "Wi-Fi two", Wifi, "", "0a0b0c0d0e0f")}
            << "UNKNOWN IP" << "0a0b0c0d0e0f";

        // An all-zero permanent address still counts as an answer and is formatted. An all-zero
        // list address, in the next row, counts as none.
        QTest::newRow("all-zero permanent address is returned as such")
            << AdapterList{adapter("{w}", "Wi-Fi", Wifi, "192.168.1.80", "a0a0a0a0a0a0", "000000000000")}
            << "192.168.1.80" << "00:00:00:00:00:00";

        QTest::newRow("all-zero list address means none")
            << AdapterList{adapter("{w}", "Wi-Fi", Wifi, "192.168.1.81", "000000000000")}
            << "192.168.1.81" << "UNKNOWN MAC";

        QTest::newRow("nothing") << AdapterList() << "UNKNOWN IP" << "UNKNOWN MAC";

        AdapterList many;
        // Sixty virtual adapters share one address. The one real Ethernet adapter is last at index
        // 60, so its address is found only if all 61 entries are read. The MAC stays unknown
        // because that adapter is wired.
        for (int i = 0; i < 60; ++i)
            many << adapter(QStringLiteral("veth%1").arg(i), "Virtual network adapter", Eth, "172.17.0.1", "020000000000");
        many << adapter("eth0", "e1000e Ethernet adapter", Eth, "192.168.0.7", "001122334455", "001122334455");
        QTest::newRow("a long list is read whole") << many << "192.168.0.7" << "UNKNOWN MAC";
    }

    void identity()
    {
        QFETCH(AdapterList, list);
        QFETCH(QString, ip);
        QFETCH(QString, mac);
        const FakeNetAdapters source(list);
        QCOMPARE(machineIP(source), ip);
        QCOMPARE(permanentMacAddress(source), mac);
    }

    void unreadableList()
    {
        FakeNetAdapters source;
        // With an unreadable source, each query falls back to its placeholder or to false.
        source.setUnreadable();
        QCOMPARE(machineIP(source), QStringLiteral("UNKNOWN IP"));
        QCOMPARE(permanentMacAddress(source), QStringLiteral("UNKNOWN MAC"));
        QVERIFY(!isUsbAdapter(QStringLiteral("wlan0"), source));
    }

    void usbByName()
    {
        const FakeNetAdapters source(
            {adapter("wlan0", "iwlwifi wireless adapter", Wifi, "", "a0a0a0a0a0a0"),
             adapter("wlx00c0ca", "rtl8xxxu wireless adapter", Wifi, "", "00c0ca000001", QByteArray(), true)});
        QVERIFY(!isUsbAdapter(QStringLiteral("wlan0"), source));
        QVERIFY(isUsbAdapter(QStringLiteral("wlx00c0ca"), source));
        // A name not in the list gives false, not an error.
        QVERIFY(!isUsbAdapter(QStringLiteral("missing"), source));
    }

    void colons()
    {
        QCOMPARE(formatMacWithColons(QStringLiteral("a0b1c2d3e4f5")), QStringLiteral("a0:b1:c2:d3:e4:f5"));
    }

    void clientName_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("name");

        // Rows with no usable name expect this host name back.
        const QString host = QHostInfo::localHostName();
        QTest::newRow("plain") << true << QByteArray("[General]\nclient_name=Meeting Room 3\n") << "Meeting Room 3";
        QTest::newRow("Chinese in UTF-8") << true << QByteArray("[General]\nclient_name=会议室三\n")
                                          << QStringLiteral("会议室三");
        // The ini escape form must read back as the same text that the expected value gives.
        QTest::newRow("Chinese escaped") << true << QByteArray("[General]\nclient_name=\\x4f1a\\x8bae\\x5ba4\n")
                                         << QStringLiteral("会议室");
        // There is no section header, and the value has an unquoted comma, which QSettings' ini
        // format reads as a list. The name must still come back whole.
        QTest::newRow("with a comma") << true << QByteArray("client_name=Room 1, Floor 2\n") << "Room 1, Floor 2";
        QTest::newRow("empty") << true << QByteArray("[General]\nclient_name=\n") << host;
        QTest::newRow("no key") << true << QByteArray("[General]\nother=1\n") << host;
        QTest::newRow("no file") << false << QByteArray() << host;
    }

    void clientName()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, file);
        QFETCH(QString, name);
        // Removed first so a file left by an earlier row cannot answer for this one; the no file
        // row depends on this.
        QFile::remove(kestroIni());
        if (present) {
            QFile f(kestroIni());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        QCOMPARE(readClientName(), name);
        // machineName must agree with readClientName on every row.
        QCOMPARE(machineName(), name);
    }
};

QTEST_GUILESS_MAIN(MachineIdentityTest)
#include "tst_machineidentity.moc"
