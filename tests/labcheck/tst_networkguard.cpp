// Outside the lab the guard must refuse, whatever the LAB_* variables claim.
#include "NetworkGuard.h"

#include <QNetworkInterface>
#include <QtTest>

class TestNetworkGuard : public QObject
{
    Q_OBJECT

private slots:
    // Three rows: no variables, a namespace name with the loopback interface, and the name of this
    // host's first interface, which is empty if it has none.
    void refusesOutsideLab_data()
    {
        QTest::addColumn<QByteArray>("pcNamespace");
        QTest::addColumn<QByteArray>("pcInterface");
        QTest::newRow("no lab variables") << QByteArray() << QByteArray();
        QTest::newRow("foreign namespace named") << QByteArray("cw1pc") << QByteArray("lo");
        QTest::newRow("host interface named")
            << QByteArray("cw1pc") << QNetworkInterface::allInterfaces().value(0).name().toLatin1();
    }

    // Each row sets the variables in this process, and the guard must refuse with a non-empty
    // reason.
    void refusesOutsideLab()
    {
        QFETCH(QByteArray, pcNamespace);
        QFETCH(QByteArray, pcInterface);
        qputenv("LAB_PC_NS", pcNamespace);
        qputenv("LAB_PC_IF", pcInterface);
        QString why;
        QVERIFY(!testenv::networkIsIsolated(&why));
        QVERIFY(!why.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNetworkGuard)
#include "tst_networkguard.moc"
