#include "FakeScreenSaver.h"
#include "FakeSessionBus.h"
#include "PowerInhibit.h"
#include "PrivateBus.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

namespace {
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString Inhibited = QStringLiteral("Inhibit BrivanoClient Casting");

// A blocking call would take the screen saver's whole 3000 ms time-out; a
// loaded machine stays far below this.
constexpr int PromptMs = 1000;
} // namespace

class PowerInhibitTest : public QObject
{
    Q_OBJECT

    FakeSessionBus bus;

private slots:
    void initTestCase()
    {
        if (!PrivateBus::isInstalled())
            QSKIP("dbus-daemon is not installed");
        const QString why = bus.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void init()
    {
        // A failed row may have left its object published.
        bus.unpublish(QStringLiteral("/org/freedesktop/ScreenSaver"));
        bus.unpublish(QStringLiteral("/ScreenSaver"));
        bus.saver()->clear();
    }

    void holdsAndGivesBack_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("freedesktop path") << "/org/freedesktop/ScreenSaver";
        QTest::newRow("short path") << "/ScreenSaver";
    }

    void holdsAndGivesBack()
    {
        QFETCH(QString, path);
        QVERIFY(bus.publish(path));
        FakeScreenSaver *saver = bus.saver();
        {
            PowerInhibit awake;
            awake.inhibit(QStringLiteral("Casting"));
            QTRY_VERIFY(awake.isHeld());
            awake.inhibit(QStringLiteral("Casting"));
            QCOMPARE(saver->calls(), QStringList{Inhibited});
            awake.release();
            QVERIFY(!awake.isHeld());
            QTRY_COMPARE(saver->calls().size(), 2);
            QCOMPARE(saver->calls().at(1), QStringLiteral("UnInhibit 41"));

            awake.inhibit(QStringLiteral("Casting"));
            QTRY_VERIFY(awake.isHeld());
        }
        // Going out of scope gives the second request back.
        QTRY_COMPARE(saver->calls().size(), 4);
        QCOMPARE(saver->calls().at(3), QStringLiteral("UnInhibit 42"));
        bus.unpublish(path);
    }

    // A screen saver that does not answer holds up neither the request nor
    // its release, and the cookie it grants after the release goes back,
    // whether it comes before the application's thread takes up the wait
    // for it or after.
    void silentScreenSaverHoldsNothingUp_data()
    {
        QTest::addColumn<bool>("answerFirst");
        QTest::newRow("answer before the wait") << true;
        QTest::newRow("answer during the wait") << false;
    }
    void silentScreenSaverHoldsNothingUp()
    {
        QFETCH(bool, answerFirst);
        QVERIFY(bus.publish(Path));
        FakeScreenSaver *saver = bus.saver();
        saver->setSilent(true);
        QElapsedTimer clock;
        QElapsedTimer sinceAsked;
        {
            PowerInhibit awake;
            clock.start();
            sinceAsked.start();
            awake.inhibit(QStringLiteral("Casting"));
            QVERIFY2(clock.elapsed() < PromptMs, qPrintable(QString::number(clock.elapsed())));
            // The call is with the screen saver and stays unanswered.
            QTRY_COMPARE(saver->calls(), QStringList{Inhibited});
            QVERIFY(!awake.isHeld());
            clock.restart();
            awake.release();
            QVERIFY2(clock.elapsed() < PromptMs, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(!awake.isHeld());
        }
        // The wait is taken up when this thread next runs its events.
        if (!answerFirst)
            QTest::qWait(300);
        // Past the call's own 3000 ms time-out the answer would find nobody.
        if (sinceAsked.elapsed() > 2500) {
            bus.unpublish(Path);
            QSKIP("the screen saver's fake took too long to see the call on this loaded machine");
        }
        saver->answerHeldBack();
        if (answerFirst)
            QThread::msleep(300);
        QTRY_VERIFY2(saver->calls() == (QStringList{Inhibited, QStringLiteral("UnInhibit 41")}),
                     qPrintable(saver->calls().join(QLatin1String(", "))));
        bus.unpublish(Path);
    }
};

QTEST_GUILESS_MAIN(PowerInhibitTest)
#include "tst_powerinhibit.moc"
