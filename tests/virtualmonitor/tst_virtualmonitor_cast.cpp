// End to end: with the virtual monitor plugged in and the extended screen
// chosen, a cast shows what is on the virtual monitor, not the primary one.
#include "DataFolder.h"
#include "Monitors.h"
#include "ReceiverSimulator.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "VirtualMonitor.h"
#include "XcbConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QtTest>

namespace {

// A child process that prints "ready" once it is under way; killed at the end.
struct Child {
    // Reads the merged output until readyLine appears. waitForReadyRead gives false after 5 s with
    // no new output or once the process has ended, which also stops the loop. output keeps
    // everything read, so a failing check can print it.
    Child(const QString &tool, const QStringList &args, const QByteArray &readyLine)
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(testenv::binary(tool), args);
        while (process.waitForReadyRead(5000)) {
            output += process.readAll();
            if (output.contains(readyLine))
                break;
        }
        // Set after the loop, so ready is false whether the loop stopped on the timeout or on the
        // process ending.
        ready = output.contains(readyLine);
    }
    ~Child()
    {
        // Asks the child to end first and kills it only when it is still running after 3 s.
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished();
        }
    }
    QProcess process;
    QByteArray output;
    bool ready = false;
};

QString rectText(const QRect &r)
{
    // Geometry in WxH+X+Y form, e.g. QRect(1920, 0, 1920, 1080) gives 1920x1080+1920+0.
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Largest per-channel difference over the low three bytes of two 0xRRGGBB values; the top byte is
// ignored. For 0x00F00A against 0x00FF00 the channels differ by 0, 15 and 10, so the result is 15.
int channelDistance(quint32 a, quint32 b)
{
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = qMax(worst, qAbs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

} // namespace

class VirtualMonitorCastTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        QVERIFY(ensureDataFolder());
    }

    void cleanup()
    {
        QFile::remove(settingsFilePath());
        virtualMonitorPlugOut();
    }

    // Red on the primary monitor, green on the virtual one.
    void castShowsTheChosenMonitor_data()
    {
        QTest::addColumn<int>("extend");
        QTest::addColumn<quint32>("expected");
        // The extended screen row expects the green of the virtual monitor; the whole screen row
        // expects the red of the primary.
        QTest::newRow("extended screen") << 1 << 0x00FF00u;
        QTest::newRow("whole screen") << 0 << 0xFF0000u;
    }

    void castShowsTheChosenMonitor()
    {
        QFETCH(int, extend);
        QFETCH(quint32, expected);
        // The monitor is plugged in and the setting chosen before the monitors are read, so the
        // two-monitor layout below already exists.
        QCOMPARE(virtualMonitorPlugIn(), 1);
        setExtendScreenEnable(extend);

        XcbConnection connection;
        const Monitors monitors(connection);
        // Two monitors are required so that firstNonPrimary() has one to return.
        QCOMPARE(monitors.count(), 2);
        // Each animator paints a solid colour over one monitor's rectangle, in root coordinates.
        Child primary(QStringLiteral("screen-animator"),
                      {"solid", "FF0000", "--rect", rectText(monitors.rootRect(*monitors.primary()))}, "ready");
        QVERIFY2(primary.ready, primary.output.constData());
        Child second(QStringLiteral("screen-animator"),
                     {"solid", "00FF00", "--rect", rectText(monitors.rootRect(*monitors.firstNonPrimary()))}, "ready");
        QVERIFY2(second.ready, second.output.constData());

        // The sample points 480,270 and 1440,810 are the centres of the top-left and bottom-right
        // quarters of a 1920 x 1080 picture (1920 / 4 = 480, 1080 / 4 = 270, and three quarters of
        // each), so two far-apart spots are checked.
        ReceiverSimulator sim(testenv::uniqueLoopbackAddress());
        QVERIFY2(sim.start({QStringLiteral("--sample-points"), QStringLiteral("480,270;1440,810")}),
                 qPrintable(sim.output()));
        // Reads the receiver's records afresh on each call and keeps only the video packets that
        // produced at least one frame.
        const auto decoded = [&sim] {
            QList<QJsonObject> pictures;
            for (const QJsonObject &p : sim.records(QStringLiteral("video"), QStringLiteral("packet"))) {
                if (p.value(QStringLiteral("frames")).toInt() > 0)
                    pictures.append(p);
            }
            return pictures;
        };
        {
            // The cast lives only in this block, so its destructor ends it before the pictures are
            // checked. The 30 s it asks for outlasts the 15 s wait below.
            Child cast(QStringLiteral("castwell-cast"), {"--receiver", sim.bindAddress(), "--seconds", "30"},
                       "event 0");
            QVERIFY2(cast.ready, cast.output.constData());
            // Passes once five pictures have been decoded.
            QVERIFY2(ReceiverSimulator::waitUntil([&] { return decoded().size() >= 5; }, 15000),
                     qPrintable(sim.output()));
        }

        // Every decoded picture is checked, including any that arrived after the fifth.
        for (const QJsonObject &p : decoded()) {
            const QString where = QStringLiteral("packet %1").arg(p.value(QStringLiteral("seq")).toInt());
            QCOMPARE(p.value(QStringLiteral("width")).toInt(), 1920);
            QCOMPARE(p.value(QStringLiteral("height")).toInt(), 1080);
            const QJsonArray rgb = p.value(QStringLiteral("rgb")).toArray();
            // One value for each sample point.
            QCOMPARE(rgb.size(), 2);
            for (const QJsonValue &v : rgb) {
                const quint32 got = v.toString().toUInt(nullptr, 16);
                // Each channel may differ from the expected colour by up to 12.
                QVERIFY2(channelDistance(got, expected) <= 12,
                         qPrintable(where + QStringLiteral(": ") + v.toString()));
            }
        }
    }
};

QTEST_GUILESS_MAIN(VirtualMonitorCastTest)
#include "tst_virtualmonitor_cast.moc"
