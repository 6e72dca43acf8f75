#include "PowerInhibit.h"

#include <QDBusConnection>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

// Stands in for the desktop's screen saver on a private bus.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls()
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
        m_cookie = 40;
    }

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << QStringLiteral("Inhibit %1 %2").arg(application, reason);
        return ++m_cookie;
    }
    void UnInhibit(uint cookie)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << QStringLiteral("UnInhibit %1").arg(cookie);
    }

private:
    QMutex m_mutex;
    QStringList m_calls;
    uint m_cookie = 40;
};

class PowerInhibitTest : public QObject
{
    Q_OBJECT

    QProcess daemon;
    QThread serviceThread;
    FakeScreenSaver *saver = nullptr;
    const QString connectionName = QStringLiteral("fake-screensaver");

    QDBusConnection serviceBus() { return QDBusConnection(connectionName); }

private slots:
    void initTestCase()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty())
            QSKIP("dbus-daemon is not installed");
        const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/test-bus");
        daemon.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                               QStringLiteral("--address=unix:path=") + socket});
        QVERIFY(daemon.waitForStarted(5000));
        QVERIFY(daemon.waitForReadyRead(5000));
        const QByteArray address = daemon.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        QVERIFY(QDBusConnection::connectToBus(QString::fromLatin1(address), connectionName).isConnected());
        saver = new FakeScreenSaver;
        saver->moveToThread(&serviceThread);
        connect(&serviceThread, &QThread::finished, saver, &QObject::deleteLater);
        serviceThread.start();
        QVERIFY(serviceBus().registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(connectionName);
        serviceThread.quit();
        serviceThread.wait();
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished(3000);
        }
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
        QVERIFY(serviceBus().registerObject(path, saver, QDBusConnection::ExportAllSlots));
        saver->clear();
        {
            PowerInhibit awake;
            QVERIFY(awake.inhibit(QStringLiteral("Casting")));
            QVERIFY(awake.isHeld());
            QVERIFY(awake.inhibit(QStringLiteral("Casting")));
            QCOMPARE(saver->calls(), QStringList{QStringLiteral("Inhibit BrivanoClient Casting")});
            awake.release();
            QVERIFY(!awake.isHeld());
            QTRY_COMPARE(saver->calls().size(), 2);
            QCOMPARE(saver->calls().at(1), QStringLiteral("UnInhibit 41"));

            QVERIFY(awake.inhibit(QStringLiteral("Casting")));
        }
        // Going out of scope gives the second request back.
        QTRY_COMPARE(saver->calls().size(), 4);
        QCOMPARE(saver->calls().at(3), QStringLiteral("UnInhibit 42"));
        serviceBus().unregisterObject(path);
    }
};

QTEST_GUILESS_MAIN(PowerInhibitTest)
#include "tst_powerinhibit.moc"
