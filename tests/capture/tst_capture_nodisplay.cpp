// Without an X display nothing can be captured, and the engine must say so
// instead of failing later.
#include "ScreenTopology.h"
#include "Settings.h"
#include "ShmGrabber.h"
#include "desktop_dccapture.h"
#include "desktop_dxgicapture.h"

#include <QCoreApplication>
#include <QtTest>

class CaptureNoDisplayTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));
        setExtendScreenEnable(1);
    }

    void nothingToCapture()
    {
        QVERIFY(!ShmGrabber::isAvailable());
        QVERIFY(!isDxgiAvailable());
        QVERIFY(!hasMultipleMonitors());
        QVERIFY(!isExtendedScreen());
        QCOMPARE(desktopWindow(), WindowHandle(0));
        QCOMPARE(captureSize(desktopWindow()), QSize(0, 0));
    }

    // A null frame with a buffer size of 0 is what makes the worker give up
    // the shared-memory grabber.
    void grabbersDeliverNothing()
    {
        desktop_dxgicapture shm(desktopWindow());
        QCOMPARE(shm.capture(), nullptr);
        QCOMPARE(shm.bufferSize(), 0);
        QCOMPARE(shm.buffer(), nullptr);
        desktop_dccapture image(desktopWindow());
        QCOMPARE(image.capture(), nullptr);
        QCOMPARE(image.bufferSize(), 0);
    }
};

QTEST_GUILESS_MAIN(CaptureNoDisplayTest)
#include "tst_capture_nodisplay.moc"
