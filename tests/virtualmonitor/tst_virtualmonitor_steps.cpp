// The plug-in and plug-out steps over scripted backends, and the EDID.
#include "DisplayDriver.h"
#include "DisplayTopology.h"
#include "Edid.h"
#include "EdidMode.h"
#include "VirtualMonitor.h"

#include <QtTest>

#include <numeric>

// Lets DisplayDriver::Result be used as a data column in the plug-in and plug-out tables.
Q_DECLARE_METATYPE(DisplayDriver::Result)

namespace {

const QString Device = QString::fromLatin1(VirtualDisplayDeviceName);

// A driver whose answer is set by each test row; plugIn keeps the EDID it was handed so the test
// can check what was sent.
class ScriptedDriver : public DisplayDriver
{
public:
    Result answer = Result::Accepted;
    QByteArray edid;

    Result plugIn(const QByteArray &e) override
    {
        // Stored whatever the answer, so every row can compare it.
        edid = e;
        return answer;
    }
    Result plugOut() override { return answer; }
};

// Lists the virtual display, when it has a size, from the given query on.
class ScriptedTopology : public DisplayTopology
{
public:
    bool readable = true;
    QSize deviceSize;     // empty: the virtual display never shows up
    // The first query, counting from 1, on which the virtual display appears; 4 means the first
    // three queries see only the primary.
    int shownFromQuery = 1;
    // mutable because devices() is const yet must count each call.
    mutable int queries = 0;
    // Every change request, in order, compared with the expected calls of each row.
    QStringList calls;

    // Each call counts as a query, even when the configuration is unreadable. The primary is
    // always at 0,0 and 1920 x 1080. The virtual display sits to its right at x 1920 once it is
    // due and has a size.
    bool devices(QVector<DisplayDevice> *devices) const override
    {
        devices->clear();
        ++queries;
        if (!readable)
            return false;
        devices->append({QStringLiteral("primary"), QRect(0, 0, 1920, 1080), true});
        if (!deviceSize.isEmpty() && queries >= shownFromQuery)
            devices->append({Device, QRect(QPoint(1920, 0), deviceSize), false});
        return true;
    }
    bool setMode(const QString &device, const QSize &size) override
    {
        calls << QStringLiteral("setMode %1 %2x%3").arg(device).arg(size.width()).arg(size.height());
        // Later queries report the size just set.
        deviceSize = size;
        return true;
    }
    bool extend() override
    {
        calls << QStringLiteral("extend");
        return true;
    }
    bool restore() override
    {
        calls << QStringLiteral("restore");
        return true;
    }
};

// Sums the bytes as unsigned values from 0 to 255; a plain char would turn bytes from 0x80 up
// negative.
int byteSum(const QByteArray &bytes)
{
    return std::accumulate(bytes.cbegin(), bytes.cend(), 0,
                           [](int s, char b) { return s + static_cast<unsigned char>(b); });
}

} // namespace

class VirtualMonitorStepsTest : public QObject
{
    Q_OBJECT

private slots:
    void edidBytes()
    {
        const QByteArray edid = virtualMonitorEdid();
        // 256 bytes: a 128-byte block followed by a second block that is all zeros.
        QCOMPARE(edid.size(), 256);
        QCOMPARE(edid.left(128), QByteArray::fromHex("00FFFFFFFFFFFF00" "1E6D" "D858" "E7260900" "0A" "17" "0103"
                                                     "A0" "331D" "78" "EA" "C665A059589D270E5054" "A76B80"
                                                     "B30081808140714F0101010101010101"
                                                     "023A801871382D40582C4500FE221100001E"
                                                     "000000FD00384B1E530F000A202020202020"
                                                     "000000FC00495053323334" "0A202020202020"
                                                     "000000FF003331304E444E55484D3738330A"
                                                     "00" "DD"));
        // The EDID checksum rule: the 128 bytes of a block add up to a multiple of 256.
        QCOMPARE(byteSum(edid.left(128)) % 256, 0);
        QCOMPARE(edid.mid(128), QByteArray(128, '\0'));
    }

    void edidMode_data()
    {
        QTest::addColumn<QByteArray>("edid");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSize>("millimetres");
        const QByteArray good = virtualMonitorEdid();
        QByteArray badSum = good;
        // Changes byte 20 and leaves the checksum byte alone, so this row expects no valid mode.
        badSum[20] = char(0xA1);
        QByteArray noTiming = good;
        // In the EDID layout, bytes 54 and 55 are the pixel clock of the first detailed
        // descriptor; zero there means it is not a timing.
        noTiming[54] = noTiming[55] = 0;
        // Byte 127 is raised by 0x02 + 0x3A to balance the sum for the two bytes just zeroed, so
        // this row fails on the missing timing and not on the checksum.
        noTiming[127] = char(quint8(noTiming.at(127)) + 0x02 + 0x3A);
        QTest::newRow("virtual monitor") << good << QSize(1920, 1080) << QSize(510, 290);
        QTest::newRow("bad checksum") << badSum << QSize() << QSize();
        QTest::newRow("no timing") << noTiming << QSize() << QSize();
        // Fewer than the 128 bytes of one block.
        QTest::newRow("short") << good.left(100) << QSize() << QSize();
        // Dropping the first byte moves the fixed header away from offset 0.
        QTest::newRow("no header") << good.mid(1) << QSize() << QSize();
    }

    void edidMode()
    {
        QFETCH(QByteArray, edid);
        QFETCH(QSize, pixels);
        QFETCH(QSize, millimetres);
        const EdidMode mode = EdidMode::preferred(edid);
        // Pixels and millimetres are compared only for a valid mode; the failing rows only require
        // isValid() to be false.
        QCOMPARE(mode.isValid(), pixels.isValid());
        if (mode.isValid()) {
            QCOMPARE(mode.pixels, pixels);
            QCOMPARE(mode.millimetres, millimetres);
        }
    }

    void plugIn_data()
    {
        QTest::addColumn<DisplayDriver::Result>("answer");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QSize>("deviceSize");
        QTest::addColumn<int>("shownFromQuery");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("message");
        using R = DisplayDriver::Result;
        const QSize full(1920, 1080);
        const QStringList extendOnly{"extend"};
        // Missing and Refused leave no message and make no topology call; of these rows, only
        // NotInjected leaves the message.
        QTest::newRow("no driver") << R::Missing << true << full << 1 << QStringList() << 0 << false;
        QTest::newRow("refused") << R::Refused << true << full << 1 << QStringList() << 0 << false;
        QTest::newRow("not injected") << R::NotInjected << true << full << 1 << QStringList() << 0 << true;
        QTest::newRow("at 1920x1080") << R::Accepted << true << full << 1 << extendOnly << 1 << false;
        // The display first shows at 1280 x 720, so the step sets it to 1920 x 1080 before it
        // extends.
        QTest::newRow("at another size")
            << R::Accepted << true << QSize(1280, 720) << 1
            << QStringList{"setMode " + Device + " 1920x1080", "extend"} << 1 << false;
        // Found only on the fourth query, yet the plug-in still succeeds, so it queries again
        // after a miss.
        QTest::newRow("shows up late") << R::Accepted << true << full << 4 << extendOnly << 1 << false;
        // Accepted by the driver, but there is nothing to cast: not a success.
        QTest::newRow("never shows up") << R::Accepted << true << QSize() << 1 << extendOnly << 0 << false;
        // An unreadable configuration stops the plug-in before any change request.
        QTest::newRow("configuration unreadable") << R::Accepted << false << full << 1 << QStringList() << 0 << false;
    }

    void plugIn()
    {
        QFETCH(DisplayDriver::Result, answer);
        QFETCH(bool, readable);
        QFETCH(QSize, deviceSize);
        QFETCH(int, shownFromQuery);
        QFETCH(QStringList, calls);
        QFETCH(int, result);
        QFETCH(bool, message);
        ScriptedDriver driver;
        driver.answer = answer;
        ScriptedTopology topology;
        topology.readable = readable;
        topology.deviceSize = deviceSize;
        topology.shownFromQuery = shownFromQuery;

        QCOMPARE(plugInVirtualMonitor(driver, topology, 500), result);
        // The EDID reaches the driver in every row, even when the driver is missing or refuses.
        QCOMPARE(driver.edid, virtualMonitorEdid());
        QCOMPARE(topology.calls, calls);
        const QString text =
            QStringLiteral("This desktop cannot add a virtual monitor: the extended screen is not available.");
        // Rows with a message expect the English text; no translator is installed in this test.
        QCOMPARE(takeVirtualMonitorMessage(), message ? text : QString());
        // Taking the message clears it: the second take is empty in every row.
        QCOMPARE(takeVirtualMonitorMessage(), QString());
    }

    void plugOut_data()
    {
        QTest::addColumn<DisplayDriver::Result>("answer");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("result");
        // Only an accepted plug-out asks for a restore; the other answers make no call and give 0.
        QTest::newRow("accepted") << DisplayDriver::Result::Accepted << QStringList{"restore"} << 1;
        QTest::newRow("no driver") << DisplayDriver::Result::Missing << QStringList() << 0;
        QTest::newRow("refused") << DisplayDriver::Result::Refused << QStringList() << 0;
    }

    void plugOut()
    {
        QFETCH(DisplayDriver::Result, answer);
        QFETCH(QStringList, calls);
        QFETCH(int, result);
        ScriptedDriver driver;
        driver.answer = answer;
        ScriptedTopology topology;
        // A fresh topology lists the virtual display at 1920 x 1080 from the first query.
        QCOMPARE(plugOutVirtualMonitor(driver, topology), result);
        QCOMPARE(topology.calls, calls);
    }

    // Without a display there is no way to add a monitor.
    void noDisplay()
    {
        // Both calls give 0 here, and no message is left behind.
        QCOMPARE(virtualMonitorPlugIn(), 0);
        QCOMPARE(virtualMonitorPlugOut(), 0);
        QCOMPARE(takeVirtualMonitorMessage(), QString());
    }
};

QTEST_GUILESS_MAIN(VirtualMonitorStepsTest)
#include "tst_virtualmonitor_steps.moc"
