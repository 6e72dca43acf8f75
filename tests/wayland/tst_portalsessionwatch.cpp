// The desktop ending a portal session, as the session watch hears it on a
// bus of our own: the session's Closed signal and the portal leaving the
// bus, taken by a thread that runs no event loop (as the video worker's
// loop does not), while another session's Closed is not ours.
#include "PortalRequest.h"
#include "PortalSessionWatch.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString Ours = QStringLiteral("/org/freedesktop/portal/desktop/session/1_7/castwell1_1");
const QString Other = QStringLiteral("/org/freedesktop/portal/desktop/session/1_7/castwell2_2");
// How long a notice may take from the bus to the watching thread.
const int NoticeMs = 2000;
// How long a notice that is not ours is given to show, wrongly.
const int QuietMs = 300;

} // namespace

class TestPortalSessionWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bus.start(), qPrintable(m_bus.failure()));
    }

    void desktopEndsTheSession_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the session is closed") << QStringLiteral("closed")
                                               << QStringLiteral("the portal closed the session");
        QTest::newRow("the portal leaves the bus") << QStringLiteral("leaves")
                                                   << QStringLiteral("the screen cast portal ended");
    }

    void desktopEndsTheSession()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QDBusConnection portal = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("portal"));
        QVERIFY(portal.isConnected());
        QVERIFY(portal.registerService(PortalRequest::Service));
        const QDBusConnection client = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("client"));
        QVERIFY(client.isConnected());

        std::atomic<bool> watching{false};
        QString heard;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            PortalSessionWatch watch(client, PortalRequest::Service, Ours);
            watching = true;
            QElapsedTimer clock;
            clock.start();
            while (heard.isEmpty() && clock.elapsed() < 10000) {
                heard = watch.endReason();
                QThread::msleep(10);
            }
        }));
        thread->start();
        QTRY_VERIFY(watching.load());
        // The watch subscribes before it says so; the bus takes a moment.
        QTest::qWait(QuietMs);

        QVERIFY(portal.send(QDBusMessage::createSignal(Other, SessionInterface, QStringLiteral("Closed"))));
        QVERIFY2(!thread->wait(QuietMs), qPrintable(heard));

        if (fault == QLatin1String("closed"))
            QVERIFY(portal.send(QDBusMessage::createSignal(Ours, SessionInterface, QStringLiteral("Closed"))));
        else
            QVERIFY(portal.unregisterService(PortalRequest::Service));
        QVERIFY(thread->wait(NoticeMs));
        QCOMPARE(heard, reason);

        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }

private:
    PrivateBus m_bus;
};

QTEST_GUILESS_MAIN(TestPortalSessionWatch)
#include "tst_portalsessionwatch.moc"
