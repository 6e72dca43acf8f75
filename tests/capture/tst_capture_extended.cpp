// Monitors and the extended display on an X server with room for a second
// monitor right of the primary one.
#include "DataFolder.h"
#include "Monitors.h"
#include "ScreenTopology.h"
#include "Settings.h"
#include "XPainter.h"
#include "desktop_dccapture.h"
#include "desktop_dxgicapture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <memory>

namespace {

// Returns true only for a normal exit with code 0 within 10 s, so a timeout, a crash or a refused
// request all give false.
bool xrandr(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("xrandr"), arguments);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool addSecondMonitor()
{
    // The framebuffer grows to 3840x1080 first so that the 1920x1080 monitor at +1920+0 fits
    // inside it; the && skips the monitor if the resize fails.
    return xrandr({"--fb", "3840x1080"}) && xrandr({"--setmonitor", "second", "1920/508x1080/286+1920+0", "none"});
}

bool removeSecondMonitor()
{
    // Reverse order of addSecondMonitor: the monitor goes before the framebuffer shrinks.
    return xrandr({"--delmonitor", "second"}) && xrandr({"--fb", "1920x1080"});
}

// Captured pixels carry this mask over the filled colour: a fill of 0x00FF00 reads back as
// 0xFF00FF00.
const quint32 Opaque = 0xFF000000;

} // namespace

class CaptureExtendedTest : public QObject
{
    Q_OBJECT

    XPainter painter;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        QVERIFY(ensureDataFolder());
        QVERIFY(painter.isValid());
    }

    void cleanup()
    {
        // Dropping the settings file gives the next row no extended-screen setting, as the
        // "absent" rows need.
        QFile::remove(settingsFilePath());
        removeSecondMonitor();
    }

    void extendedScreen_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<bool>("twoMonitors");
        QTest::addColumn<bool>("extended");
        // Only a setting of 1 with a second monitor makes the screen extended; an absent setting
        // acts like 0.
        QTest::newRow("absent, one") << QVariant() << false << false;
        QTest::newRow("absent, two") << QVariant() << true << false;
        QTest::newRow("0, one") << QVariant(0) << false << false;
        QTest::newRow("0, two") << QVariant(0) << true << false;
        QTest::newRow("1, one") << QVariant(1) << false << false;
        QTest::newRow("1, two") << QVariant(1) << true << true;
    }

    void extendedScreen()
    {
        QFETCH(QVariant, setting);
        QFETCH(bool, twoMonitors);
        QFETCH(bool, extended);
        if (setting.isValid())
            setExtendScreenEnable(setting.toInt());
        if (twoMonitors)
            QVERIFY(addSecondMonitor());
        QCOMPARE(hasMultipleMonitors(), twoMonitors);
        QCOMPARE(isExtendedScreen(), extended);
    }

    void monitorList()
    {
        QVERIFY(addSecondMonitor());
        XcbConnection connection;
        const Monitors monitors(connection);
        QCOMPARE(monitors.count(), 2);
        QCOMPARE(monitors.primary()->geometry, QRect(0, 0, 1920, 1080));
        QVERIFY(monitors.primary()->primary);
        // The monitor lies right of the primary at x 1920, and its rect on the root equals its
        // geometry.
        QCOMPARE(monitors.firstNonPrimary()->geometry, QRect(1920, 0, 1920, 1080));
        QCOMPARE(monitors.rootRect(*monitors.firstNonPrimary()), QRect(1920, 0, 1920, 1080));
    }

    // In extended mode both grabbers take the second monitor, never the
    // primary desktop; the capture size follows it.
    void extendedCapture_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("shared memory") << QStringLiteral("shm");
        QTest::newRow("protocol") << QStringLiteral("image");
    }

    void extendedCapture()
    {
        QFETCH(QString, kind);
        QVERIFY(addSecondMonitor());
        setExtendScreenEnable(1);
        // Red on the primary, green on the second monitor and one blue pixel at root 1953,44; a
        // grab of the primary would read red everywhere.
        painter.fill(QRect(0, 0, 1920, 1080), 0xFF0000);
        painter.fill(QRect(1920, 0, 1920, 1080), 0x00FF00);
        painter.fill(QRect(1920 + 33, 44, 1, 1), 0x0000FF);
        // The second monitor's size, not the 3840x1080 root.
        QCOMPARE(captureSize(desktopWindow()), QSize(1920, 1080));

        std::unique_ptr<IScreenGrabber> grabber;
        if (kind == QLatin1String("shm"))
            grabber = std::make_unique<desktop_dxgicapture>(desktopWindow());
        else
            grabber = std::make_unique<desktop_dccapture>(desktopWindow());
        grabber->setDrawCursor(false);
        unsigned char *frame = grabber->capture();
        // The shared-memory grabber delivers nothing on its first call and a frame on the second.
        if (kind == QLatin1String("shm")) {
            QCOMPARE(frame, nullptr);
            frame = grabber->capture();
        }
        QVERIFY(frame);
        // 1920 * 1080 pixels at 4 bytes each: 8294400 bytes, one monitor.
        QCOMPARE(grabber->bufferSize(), 1920 * 1080 * 4);
        QCOMPARE(pixelAt(frame, 1920, QPoint(0, 0)), Opaque | 0x00FF00);
        // Root x 1953 maps to 33 because the frame starts at the second monitor's left edge, x
        // 1920.
        QCOMPARE(pixelAt(frame, 1920, QPoint(33, 44)), Opaque | 0x0000FF);
        QCOMPARE(pixelAt(frame, 1920, QPoint(1919, 1079)), Opaque | 0x00FF00);
    }

    // The second monitor goes away under the grabbers: the shared-memory one
    // never gets a size (the worker then falls back), the protocol one
    // delivers nothing from the vanished area.
    void extendedWithoutSecondMonitor()
    {
        setExtendScreenEnable(1);
        QVERIFY(addSecondMonitor());
        desktop_dxgicapture shm(desktopWindow());
        desktop_dccapture image(desktopWindow());
        // Removed after both grabbers were built and before either captures.
        QVERIFY(removeSecondMonitor());
        QCOMPARE(shm.capture(), nullptr);
        QCOMPARE(shm.bufferSize(), 0);
        QCOMPARE(image.capture(), nullptr);
        // With one monitor left, the size falls back to the primary's although the setting is
        // still 1.
        QCOMPARE(captureSize(desktopWindow()), QSize(1920, 1080));
    }
};

QTEST_GUILESS_MAIN(CaptureExtendedTest)
#include "tst_capture_extended.moc"
