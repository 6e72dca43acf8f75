// The main window's rules that need no window: its size and placement for a
// screen, where its menus and panel go, and which OPS address a receiver's
// server information may name.
#include "ControlTextChannel.h"
#include "MainWindowGeometry.h"
#include "ServerInfo.h"
#include "TestEnvironment.h"

#include <QTcpServer>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

class TestMainWindowRules : public QObject
{
    Q_OBJECT

private slots:
    // A receiver that takes the query's connection and never answers: the
    // window waits for the query when it closes or asks the next receiver,
    // so a stop ends it within a step, not after its 2 s wait.
    void serverInfoQueryEndsOnStop()
    {
        const QString address = testenv::uniqueLoopbackAddress();
        QTcpServer receiver;
        QVERIFY(receiver.listen(QHostAddress(address), ControlTextChannel::Port));
        std::atomic<bool> stop{false};
        QString reply = QStringLiteral("none yet");
        std::unique_ptr<QThread> query(QThread::create([&] {
            reply = ServerInfo::requestServerInfo(address, [&stop] { return stop.load(); });
        }));
        query->start();
        QTest::qWait(500);
        QElapsedTimer stopped;
        stopped.start();
        stop = true;
        QVERIFY(query->wait(10000));
        QVERIFY2(stopped.elapsed() < 1000, qPrintable(QString::number(stopped.elapsed())));
        QCOMPARE(reply, QString());
    }

    void scale_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("panel");
        QTest::addColumn<QList<int>>("fonts"); // title, connected hint, the rest
        QTest::newRow("960") << QSize(960, 600) << QSize(950, 574) << 350 << QList<int>{25, 18, 22};
        QTest::newRow("1920") << QSize(1920, 1080) << QSize(950, 574) << 350 << QList<int>{25, 18, 22};
        QTest::newRow("portrait 1080") << QSize(1080, 1920) << QSize(950, 574) << 350 << QList<int>{25, 18, 22};
        QTest::newRow("2560") << QSize(2560, 1440) << QSize(1266, 765) << 466 << QList<int>{33, 24, 29};
        QTest::newRow("3840") << QSize(3840, 2160) << QSize(1900, 1148) << 700 << QList<int>{50, 36, 44};
    }

    void scale()
    {
        QFETCH(QSize, screen);
        const float scale = MainWindowGeometry::scaleFor(screen);
        QTEST(MainWindowGeometry::windowSize(scale), "window");
        QTEST(MainWindowGeometry::panelWidth(scale), "panel");
        QTEST((QList<int>{MainWindowGeometry::fontPixels(scale, 25), MainWindowGeometry::fontPixels(scale, 18),
                          MainWindowGeometry::fontPixels(scale, 22)}),
              "fonts");
    }

    void placement()
    {
        // The visible 600-pixel panel is centred, not the whole window.
        QCOMPARE(MainWindowGeometry::centredPosition(QRect(0, 0, 1920, 1080), QSize(950, 574), 350), QPoint(660, 253));
        const float scale = MainWindowGeometry::scaleFor(QSize(2560, 1440));
        QCOMPARE(MainWindowGeometry::menuPosition(QSize(30, 30), 121, scale), QPoint(15 - 60, 46));
        QCOMPARE(MainWindowGeometry::appPanelPosition(1.0f, true), QPoint(550, 274));
        QCOMPARE(MainWindowGeometry::appPanelPosition(2.0f, false), QPoint(1100, 500));
    }

    void opsAddress_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("ops"); // empty: the receiver's own address stays
        QTest::newRow("union") << QByteArray("{\"status\":\"union\",\"ops_ip\":\"192.168.1.20\"}") << "192.168.1.20";
        QTest::newRow("quoted union") << QByteArray("{\"status\":\"\\\"union\\\"\",\"ops_ip\":\"\\\"192.168.1.20\\\"\"}")
                                      << "192.168.1.20";
        QTest::newRow("union_mode") << QByteArray("{\"status\":\"union_mode\",\"ops_ip\":\"10.0.0.7\"}") << "10.0.0.7";
        QTest::newRow("normal") << QByteArray("{\"status\":\"normal\",\"ops_ip\":\"10.0.0.7\"}") << "";
        QTest::newRow("Union is not union") << QByteArray("{\"status\":\"Union\",\"ops_ip\":\"10.0.0.7\"}") << "";
        QTest::newRow("no ops_ip") << QByteArray("{\"status\":\"union\"}") << "";
        QTest::newRow("not an object") << QByteArray("[\"union\"]") << "";
        QTest::newRow("not JSON") << QByteArray("PASSWORDCONFIG 0\r\n") << "";
        // The screen goes wherever the address points: only an IPv4 address.
        QTest::newRow("host name") << QByteArray("{\"status\":\"union\",\"ops_ip\":\"cast.example.com\"}") << "";
        QTest::newRow("IPv6") << QByteArray("{\"status\":\"union\",\"ops_ip\":\"fd00::1\"}") << "";
        QTest::newRow("address with port") << QByteArray("{\"status\":\"union\",\"ops_ip\":\"10.0.0.7:80\"}") << "";
        QTest::newRow("short form") << QByteArray("{\"status\":\"union\",\"ops_ip\":\"10.7\"}") << "";
    }

    void opsAddress()
    {
        QFETCH(QByteArray, reply);
        QTEST(ServerInfo::opsAddress(reply).value_or(QString()), "ops");
    }
};

QTEST_GUILESS_MAIN(TestMainWindowRules)
#include "tst_mainwindowrules.moc"
