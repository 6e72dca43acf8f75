/*
 * Runs a desktop_control worker against a TCP server the test listens on at a unique loopback
 * address and the control port. Each test builds a worker, accepts its connection, writes control
 * bytes through the accepted socket and reads what reached the display from an XEventWindow.
 * FakeServices decides whether the worker sees the input service as running, and it records which
 * name the worker asked about. init turns the touch switch on and resets the window before every
 * test, so each test starts with no held state and no old events.
 */
#include "ControlMessage.h"
#include "FakeSystemd.h"
#include "ServiceControl.h"
#include "Settings.h"
#include "SystemdServiceControl.h"
#include "TestEnvironment.h"
#include "XEventWindow.h"
#include "desktop_control.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

// Answers every isRunning call with the value given at construction and keeps the last name asked,
// so a test controls whether the worker forwards and can check which service it looked up.
struct FakeServices : ServiceControl
{
    explicit FakeServices(bool running) : running(running) {}
    bool isRunning(const QString &name) override
    {
        asked = name;
        return running;
    }
    bool running;
    QString asked;
};

// Builds one little-endian mouse message with action 2, which the tests expect to reach the
// display as a single "move X,Y" at the same coordinates.
QByteArray move(quint16 x, quint16 y)
{
    return ControlMessage::mouseLittleEndian(2, x, y).toBytes();
}


} // namespace

// The control worker against a receiver played by the test: messages
// joined across reads, the touch switch, forwarding to the local input
// service, and letting go when the receiver goes.
class ControlTest : public QObject
{
    Q_OBJECT

    QString address;
    std::unique_ptr<XEventWindow> window;
    QTcpServer server;

    // A control worker connected to the test's server, and the server's end.
    std::unique_ptr<desktop_control> connectWorker(std::shared_ptr<ServiceControl> services, QTcpSocket **peer)
    {
        // The worker is made first because it is the side that connects. The server then waits up
        // to 5 s, and peer stays null when nothing connects, which every caller checks before
        // writing.
        auto worker = std::make_unique<desktop_control>(address, std::move(services));
        *peer = server.waitForNewConnection(5000) ? server.nextPendingConnection() : nullptr;
        return worker;
    }

    static void send(QTcpSocket *peer, const QByteArray &bytes)
    {
        peer->write(bytes);
        peer->waitForBytesWritten(1000);
        // The pause after each write gives the worker time to read, so successive sends tend to
        // arrive as separate reads rather than one joined buffer.
        QTest::qWait(100);
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        address = testenv::uniqueLoopbackAddress();
        // The server listens once for the whole run, and every test's worker connects to this same
        // address and port.
        QVERIFY(server.listen(QHostAddress(address), desktop_control::ControlPort));
        window = std::make_unique<XEventWindow>();
        QVERIFY(window->isValid());
    }

    void init()
    {
        // Each test starts with the switch on and the pointer reset, so a test that turned the
        // switch off or left events behind cannot affect the next one.
        setTouchEnable(1);
        window->reset();
    }

    void messagesAreSplitAndJoinedAcrossReads()
    {
        QTcpSocket *peer = nullptr;
        auto worker = connectWorker(std::make_shared<FakeServices>(false), &peer);
        QVERIFY(peer);
        // The cut at byte 3 falls inside the first message, and the last move is split at its
        // fourth byte across the final two sends. The type-7 message in the third send gives no
        // event, so only the four moves are expected, in order.
        const QByteArray stream = move(100, 100) + move(200, 200) + move(300, 300);
        send(peer, stream.left(3));
        send(peer, stream.mid(3, 13));
        send(peer, stream.mid(16) + QByteArray("\x07\x00\x00\x00\x00\x00\x00\x00", 8) + move(400, 400).left(4));
        send(peer, move(400, 400).mid(4));
        QCOMPARE(window->collect(), QStringList({"move 100,100", "move 200,200", "move 300,300", "move 400,400"}));
        // Deleting the accepted socket closes the receiver's end before the worker is destroyed at
        // the end of the scope.
        delete peer;
    }

    void touchSwitchHoldsMessagesBack()
    {
        QTcpSocket *peer = nullptr;
        auto worker = connectWorker(std::make_shared<FakeServices>(false), &peer);
        QVERIFY(peer);
        // While the switch is off the messages must be kept, not dropped: the collect after
        // switching back on expects them first, ahead of the new move.
        setTouchEnable(0);
        send(peer, move(100, 100) + move(200, 200));
        QCOMPARE(window->collect(), QStringList());
        setTouchEnable(1);
        send(peer, move(300, 300));
        QCOMPARE(window->collect(), QStringList({"move 100,100", "move 200,200", "move 300,300"}));
        delete peer;
    }

    void heldInputIsReleasedWhenTheReceiverGoes()
    {
        QTcpSocket *peer = nullptr;
        auto worker = connectWorker(std::make_shared<FakeServices>(false), &peer);
        QVERIFY(peer);
        // A touch down, a little-endian action 4 and a key press leave the left button, the right
        // button and key 0x61 held, which the next check confirms.
        send(peer, ControlMessage::touch(0, 500, 500).toBytes() + ControlMessage::mouseLittleEndian(4, 500, 500).toBytes()
                       + ControlMessage::key(0x61, true).toBytes());
        QVERIFY(containsInOrder(window->collect(), {"press 1", "press 3", "key+ 61"}));
        // Closing the receiver's end must make the worker let go of everything held. collectUntil
        // waits for the first release, and the loop then accepts the three releases in any order.
        peer->disconnectFromHost();
        const QStringList released = window->collectUntil({"release 1"});
        for (const char *e : {"release 1", "release 3", "key- 61"})
            QVERIFY2(released.contains(QLatin1String(e)), qPrintable(released.join(',')));
        delete peer;
    }

    void forwardedWhileTheInputServiceRuns()
    {
        QUdpSocket firstPort;
        QUdpSocket secondPort;
        // Both service ports are bound before the worker starts, so no forwarded datagram is lost.
        QVERIFY(firstPort.bind(QHostAddress::LocalHost, desktop_control::ServicePorts[0]));
        QVERIFY(secondPort.bind(QHostAddress::LocalHost, desktop_control::ServicePorts[1]));
        auto services = std::make_shared<FakeServices>(true);
        QTcpSocket *peer = nullptr;
        auto worker = connectWorker(services, &peer);
        QVERIFY(peer);
        // By the time the connection is accepted, the worker has already asked about this service
        // name.
        QCOMPARE(services->asked, QStringLiteral("ZIdevorAzozera"));
        const QByteArray other("\x07\x01\x02\x03\x04\x05\x06\x07", 8);
        send(peer, move(100, 100) + other);
        // Each port must get each message as its own datagram, with unchanged bytes and in order,
        // the type-7 one included, while nothing reaches the local display.
        for (QUdpSocket *port : {&firstPort, &secondPort}) {
            QList<QByteArray> got;
            QVERIFY(QTest::qWaitFor([&] {
                while (port->hasPendingDatagrams())
                    got.append(port->receiveDatagram().data());
                return got.size() >= 2;
            }, 3000));
            QCOMPARE(got, QList<QByteArray>({move(100, 100), other}));
        }
        QCOMPARE(window->collect(), QStringList());
        delete peer;
    }

    void heldBackWhileTheReceiverIsBlocked()
    {
        // More than the kernel's socket buffers take: with the touch switch
        // off the rest must stay with the sender, and once it is on again
        // everything is handled although nothing new can arrive meanwhile.
        QTcpSocket *peer = nullptr;
        auto worker = connectWorker(std::make_shared<FakeServices>(false), &peer);
        QVERIFY(peer);
        setTouchEnable(0);
        const QByteArray dropped("\x07\x00\x00\x00\x00\x00\x00\x00", 8);
        // Three million 8-byte messages make 24,000,000 bytes ahead of the one move. After a
        // second, bytes still waiting on the sender show the worker stopped reading while the
        // switch was off.
        peer->write(dropped.repeated(3 * 1000 * 1000) + move(700, 300));
        QTest::qWait(1000);
        QVERIFY2(peer->bytesToWrite() > 0, "the worker took everything the receiver sent");
        setTouchEnable(1);
        // With the switch on again, the worker must drain the whole backlog within 15 s.
        QVERIFY(QTest::qWaitFor([&] { return peer->bytesToWrite() == 0; }, 15000));
        // Only the final move gives an event, since the type-7 messages produce none.
        QCOMPARE(window->collectUntil({"move 700,300"}, 15000), QStringList({"move 700,300"}));
        delete peer;
    }

    void noSuchServiceIsNotRunning()
    {
        // The fake manager knows one unit, dbus.service, as active. Asking for the bare name dbus
        // is expected to find it.
        FakeSystemd systemd({{QStringLiteral("dbus.service"), QStringLiteral("active")}});
        QVERIFY2(systemd.isValid(), qPrintable(systemd.failure()));
        SystemdServiceControl services;
        // The manager is reached and says yes for a unit it has...
        QVERIFY(services.isRunning(QStringLiteral("dbus")));
        // ...and no for the input service, which it does not know.
        QVERIFY(!services.isRunning(QStringLiteral("ZIdevorAzozera")));
    }
};

QTEST_GUILESS_MAIN(ControlTest)
#include "tst_control.moc"
