// Proves the network lab: isolation, both kinds of broadcast reaching the
// receiver namespace, and a connect time-out on a port that drops SYNs.
#include "LabEnvironment.h"
#include "NetworkGuard.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Argument that makes main run this binary as the UDP receiver instead of the tests.
const char *const receiveMode = "--receive-udp";
constexpr quint16 udpPort = 48689;

// Receiver side, run in the rx namespace: prints "ready", then one line
// "<payload> <destination address>" per datagram.
int runReceiver(quint16 port)
{
    // Binding to every IPv4 address lets both the limited and the directed broadcast arrive; a
    // bind failure goes to stderr, which the test prints.
    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, port)) {
        fprintf(stderr, "bind: %s\n", qPrintable(socket.errorString()));
        return 1;
    }
    QObject::connect(&socket, &QUdpSocket::readyRead, [&socket] {
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket.receiveDatagram();
            // The destination address tells the test which broadcast arrived; stdout is flushed
            // per line because the test reads it through a pipe.
            printf("%s %s\n", d.data().constData(), qPrintable(d.destinationAddress().toString()));
            fflush(stdout);
        }
    });
    // The lab kills whatever is left; this only keeps a stray receiver short-lived.
    QTimer::singleShot(30000, qApp, &QCoreApplication::quit);
    printf("ready\n");
    fflush(stdout);
    return qApp->exec();
}

// Waits in 5000 ms steps until a whole line is buffered and returns it trimmed; returns false if
// any wait passes with no data.
bool readLine(QProcess &p, QByteArray *line)
{
    while (!p.canReadLine()) {
        if (!p.waitForReadyRead(5000))
            return false;
    }
    *line = p.readLine().trimmed();
    return true;
}

} // namespace

class TestLab : public QObject
{
    Q_OBJECT

private slots:
    void guardHolds()
    {
        CASTWELL_REQUIRE_ISOLATED_NETWORK();
    }

    void broadcastReachesReceiver_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("limited") << QStringLiteral("255.255.255.255");
        QTest::newRow("directed") << testenv::lab::broadcast().toString();
    }

    void broadcastReachesReceiver()
    {
        CASTWELL_REQUIRE_ISOLATED_NETWORK();
        QFETCH(QString, target);
        QVERIFY(!QHostAddress(target).isNull());

        // The receiver is this same binary started in the rx namespace; the scope guard kills it
        // on every exit, failed checks included.
        QProcess receiver;
        testenv::lab::startInRx(receiver, QCoreApplication::applicationFilePath(),
                                {receiveMode, QString::number(udpPort)});
        const auto stopReceiver = qScopeGuard([&receiver] {
            receiver.kill();
            receiver.waitForFinished();
        });
        QByteArray line;
        QVERIFY2(readLine(receiver, &line), receiver.readAllStandardError().constData());
        // "ready" is printed only after the bind, so no datagram is sent before the receiver can
        // take it.
        QCOMPARE(line, QByteArray("ready"));

        QUdpSocket sender;
        const QByteArray payload = QTest::currentDataTag();
        QCOMPARE(sender.writeDatagram(payload, QHostAddress(target), udpPort), qint64(payload.size()));

        QVERIFY2(readLine(receiver, &line), "no datagram reached the receiver");
        QCOMPARE(line, payload + ' ' + target.toLatin1());
    }

    void connectOutcome_data()
    {
        QTest::addColumn<quint16>("port");
        QTest::addColumn<bool>("dropSyn");
        QTest::addColumn<QAbstractSocket::SocketError>("error");
        // Nothing listens on either port; without a drop the receiver answers with a refusal,
        // while a dropped SYN leaves waitForConnected to run out its 1500 ms.
        QTest::newRow("closed port is refused") << quint16(8121) << false << QAbstractSocket::ConnectionRefusedError;
        QTest::newRow("dropped SYN times out") << quint16(8122) << true << QAbstractSocket::SocketTimeoutError;
    }

    void connectOutcome()
    {
        CASTWELL_REQUIRE_ISOLATED_NETWORK();
        QFETCH(quint16, port);
        QFETCH(bool, dropSyn);
        QFETCH(QAbstractSocket::SocketError, error);
        QString why;
        if (dropSyn)
            QVERIFY2(testenv::lab::dropSynOnRx(port, &why), qPrintable(why));
        // Drops are cleared on every exit, also when this row set none.
        const auto clearDrops = qScopeGuard([] { testenv::lab::clearSynDrops(); });

        QTcpSocket socket;
        socket.connectToHost(testenv::lab::rxAddress(), port);
        QVERIFY(!socket.waitForConnected(1500));
        QCOMPARE(socket.error(), error);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exactly two arguments after the program, the flag and a port, select the receiver; any other
    // command line runs the tests.
    if (args.size() == 3 && args.at(1) == QLatin1String(receiveMode))
        return runReceiver(args.at(2).toUShort());
    TestLab test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lab.moc"
