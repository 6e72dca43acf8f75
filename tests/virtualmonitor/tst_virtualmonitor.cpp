// Plugging the virtual monitor in and out on an X server whose screen can
// grow to take a second monitor right of the primary one.
#include "DisplayDriver.h"
#include "DataFolder.h"
#include "Monitors.h"
#include "ScreenTopology.h"
#include "Settings.h"
#include "VirtualMonitor.h"
#include "XcbConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

const QString Device = QString::fromLatin1(VirtualDisplayDeviceName);

QString xrandr(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xrandr"), arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("xrandr failed: ") + QString::fromLocal8Bit(p.readAll());
    return QString::fromLocal8Bit(p.readAll());
}

QString screenSize()
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("current (\\d+) x (\\d+)")).match(xrandr({}));
    return m.hasMatch() ? m.captured(1) + QLatin1Char('x') + m.captured(2) : QString();
}

// "name W/mmWxH/mmH+X+Y" for every monitor, as xrandr lists them.
QStringList monitorLines()
{
    QStringList lines;
    const QRegularExpression line(QStringLiteral("^ \\d+: [+*]*(.+?) (\\d+/\\d+x\\d+/\\d+[+-]\\d+[+-]\\d+)"),
                                  QRegularExpression::MultilineOption);
    auto it = line.globalMatch(xrandr({"--listmonitors"}));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        lines << m.captured(1) + QLatin1Char(' ') + m.captured(2);
    }
    return lines;
}

// The primary monitor keeps its rectangle; while the virtual one is plugged
// in it may be a pinned copy of the server's own under another name.
QString rectangleOf(const QString &line)
{
    return line.section(QLatin1Char(' '), -1);
}

QStringList withPrimaryRectangle(QStringList lines)
{
    if (!lines.isEmpty())
        lines[0] = rectangleOf(lines[0]);
    return lines;
}

} // namespace

class VirtualMonitorTest : public QObject
{
    Q_OBJECT

    QString primaryLine;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        QVERIFY(ensureDataFolder());
        QCOMPARE(screenSize(), QStringLiteral("1920x1080"));
        QCOMPARE(monitorLines().size(), 1);
        primaryLine = monitorLines().first();
    }

    void cleanup()
    {
        qunsetenv("CASTWELL_DISPLAY_DRIVER");
        QFile::remove(settingsFilePath());
        virtualMonitorPlugOut();
        xrandr({"--delmonitor", Device});
        xrandr({"--fb", "1920x1080"});
    }

    void plugInAddsMonitorRightOfPrimary()
    {
        QCOMPARE(virtualMonitorPlugIn(), 1);
        QCOMPARE(screenSize(), QStringLiteral("3840x1080"));
        QCOMPARE(withPrimaryRectangle(monitorLines()),
                 (QStringList{rectangleOf(primaryLine), Device + " 1920/510x1080/290+1920+0"}));

        // What the cast of the extended screen sees.
        setExtendScreenEnable(1);
        QVERIFY(hasMultipleMonitors());
        QVERIFY(isExtendedScreen());
        QCOMPARE(captureSize(desktopWindow()), QSize(1920, 1080));
        XcbConnection connection;
        const Monitors monitors(connection);
        QCOMPARE(monitors.rootRect(*monitors.firstNonPrimary()), QRect(1920, 0, 1920, 1080));
    }

    void plugOutRestores()
    {
        QCOMPARE(virtualMonitorPlugIn(), 1);
        QCOMPARE(virtualMonitorPlugOut(), 1);
        QCOMPARE(screenSize(), QStringLiteral("1920x1080"));
        QCOMPARE(monitorLines(), QStringList{primaryLine});
        QVERIFY(!hasMultipleMonitors());
        // Plugged in again after the restore: the same place and size.
        QCOMPARE(virtualMonitorPlugIn(), 1);
        QCOMPARE(monitorLines().value(1), Device + " 1920/510x1080/290+1920+0");
    }

    void secondPlugInAddsNothing()
    {
        QCOMPARE(virtualMonitorPlugIn(), 1);
        QCOMPARE(virtualMonitorPlugIn(), 1);
        QCOMPARE(screenSize(), QStringLiteral("3840x1080"));
        QCOMPARE(monitorLines().size(), 2);
        // One plug-out is enough, and it still restores the size from before the first.
        QCOMPARE(virtualMonitorPlugOut(), 1);
        QCOMPARE(screenSize(), QStringLiteral("1920x1080"));
        QCOMPARE(monitorLines(), QStringList{primaryLine});
    }

    // Also what start-up does to probe for the driver.
    void plugOutWithNothingPlugged()
    {
        QCOMPARE(virtualMonitorPlugOut(), 1);
        QCOMPARE(virtualMonitorPlugOut(), 1);
        QCOMPARE(screenSize(), QStringLiteral("1920x1080"));
        QCOMPARE(monitorLines(), QStringList{primaryLine});
    }

    // The virtual display is there already, but not as the cast needs it.
    void displayStepsMendLayout_data()
    {
        QTest::addColumn<QString>("framebuffer");
        QTest::addColumn<QString>("geometry");
        QTest::addColumn<QString>("expected");
        QTest::newRow("other size") << "3200x1080" << "1280/340x720/190+1920+0" << "1920/340x1080/190+1920+0";
        QTest::newRow("over the primary") << "1920x1080" << "1920/510x1080/290+0+0" << "1920/510x1080/290+1920+0";
    }

    void displayStepsMendLayout()
    {
        QFETCH(QString, framebuffer);
        QFETCH(QString, geometry);
        QFETCH(QString, expected);
        QCOMPARE(xrandr({"--fb", framebuffer}), QString());
        QCOMPARE(xrandr({"--setmonitor", Device, geometry, "none"}), QString());
        QCOMPARE(virtualMonitorPlugIn(), 1);
        QCOMPARE(withPrimaryRectangle(monitorLines()),
                 (QStringList{rectangleOf(primaryLine), Device + QLatin1Char(' ') + expected}));
        QCOMPARE(screenSize(), QStringLiteral("3840x1080"));
    }

    void nullBackend()
    {
        qputenv("CASTWELL_DISPLAY_DRIVER", "null");
        QCOMPARE(virtualMonitorPlugIn(), 0);
        QCOMPARE(virtualMonitorPlugOut(), 0);
        QCOMPARE(takeVirtualMonitorMessage(), QString());
        QCOMPARE(screenSize(), QStringLiteral("1920x1080"));
        QCOMPARE(monitorLines(), QStringList{primaryLine});
    }
};

QTEST_GUILESS_MAIN(VirtualMonitorTest)
#include "tst_virtualmonitor.moc"
