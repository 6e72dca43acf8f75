#include "EventRecorder.h"
#include "KSWindowsSDK.h"
#include "LabEnvironment.h"
#include "NetworkGuard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtTest>

#include <cstring>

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

        char ip[32] = {};
        std::strncpy(ip, testenv::lab::rxAddress().toString().toLatin1().constData(), sizeof ip - 1);
        KSWindowParam param;
        param.ip = ip;
        param.reconnectLimit = 4;
        EventRecorder events;
        events.attach(param);
        KSWindowsSDK engine(&param);

        engine.KSStartStreaming();
        QTest::qWait(500);
        QVERIFY(engine.KSGetStreamingStatus());
        QElapsedTimer stopping;
        stopping.start();
        engine.KSStopStreaming();
        // At most the connect time-out of 6 s, then no retry.
        QVERIFY(stopping.elapsed() < 7000);
        QVERIFY(!engine.KSGetStreamingStatus());
        QCOMPARE(events.codes(), QList<int>());
        testenv::lab::clearSynDrops();
    }
};

QTEST_GUILESS_MAIN(SessionLabTest)
#include "tst_session_lab.moc"
