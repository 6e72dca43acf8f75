/*
 * Runs PowerInhibit with no session bus to reach. It checks that inhibiting neither fails nor ends
 * up held, and that the process logs the missing bus just once, at INFO level. CaptureDestination
 * plugs into the LogHub and keeps each line it receives; the test flushes the hub before counting
 * them.
 */
#include "LogHub.h"
#include "PowerInhibit.h"

#include <QMutex>
#include <QtTest>

using namespace QsLogging;

// Collects log lines; the mutex guards the list between the hub's writes and the test's read.
class CaptureDestination : public Destination
{
public:
    void write(const QString &line, LogLevel) override
    {
        QMutexLocker lock(&mutex);
        lines << line;
    }
    bool isValid() override { return true; }
    QMutex mutex;
    QStringList lines;
};

class PowerInhibitNoBusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Neither an address nor a display to start a bus for.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DISPLAY");
    }

    void goesOnWithoutABusAndSaysSoOnce()
    {
        QSharedPointer<CaptureDestination> capture(new CaptureDestination);
        LogHub::instance().addDestination(capture);
        {
            PowerInhibit first;
            first.inhibit(QStringLiteral("Casting"));
            first.release();
            QVERIFY(!first.isHeld());
            // A second instance, never released, goes out of scope at the brace; its request must
            // add no second line.
            PowerInhibit second;
            second.inhibit(QStringLiteral("Casting"));
        }
        // Waits up to 5 s for queued lines to reach the destination before they are counted.
        LogHub::instance().flush(5000);
        QMutexLocker lock(&capture->mutex);
        QCOMPARE(capture->lines.size(), 1);
        QVERIFY2(capture->lines.first().startsWith(QStringLiteral("INFO ")), qPrintable(capture->lines.first()));
        QVERIFY2(capture->lines.first().contains(QStringLiteral("no D-Bus session bus")), qPrintable(capture->lines.first()));
    }
};

QTEST_GUILESS_MAIN(PowerInhibitNoBusTest)
#include "tst_powerinhibit_nobus.moc"
