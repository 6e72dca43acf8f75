#include "EngineCaster.h"
#include "KSWindowsSDK.h"
#include "LabEnvironment.h"
#include "NetworkGuard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtTest>

// Needs a receiver that never answers a connect (no reset), which only the
// network lab can give.
class SessionLabTest : public QObject
{
    Q_OBJECT

private slots:
    void stopDuringTheConnectWaitEndsWithoutEvents()
    {
        CASTWELL_REQUIRE_ISOLATED_NETWORK();
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        QString why;
        QVERIFY2(testenv::lab::dropSynOnRx(51040, &why), qPrintable(why));

        EngineCaster cast(testenv::lab::rxAddress().toString());

        cast.engine.KSStartStreaming();
        QTest::qWait(500);
        QVERIFY(cast.engine.KSGetStreamingStatus());
        QElapsedTimer stopping;
        stopping.start();
        cast.engine.KSStopStreaming();
        // At most the connect time-out of 6 s, then no retry.
        QVERIFY(stopping.elapsed() < 7000);
        QVERIFY(!cast.engine.KSGetStreamingStatus());
        QCOMPARE(cast.events.codes(), QList<int>());
        testenv::lab::clearSynDrops();
    }
};

QTEST_GUILESS_MAIN(SessionLabTest)
#include "tst_session_lab.moc"
