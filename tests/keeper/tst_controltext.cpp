// The bytes of every message on the control text channel and the reading
// of a reply as text.
#include "ControlTextChannel.h"
#include "ReceiverSimulator.h"
#include "TestEnvironment.h"

#include <QTcpSocket>
#include <QtTest>

class TestControlText : public QObject
{
    Q_OBJECT

private slots:
    void messages_data();
    void messages();
    void replyText_data();
    void replyText();
    void simulatorAnswers_data();
    void simulatorAnswers();
};

// Each row pairs a builder's output with the exact bytes it must produce: the command word, then
// each field on its own line, every line ended by CR LF.
void TestControlText::messages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("poll") << ControlTextChannel::passwordConfigRequest("office-pc")
                          << QByteArray("GETPASSWORDCONFIG\r\noffice-pc\r\n");
    // The host is written as Latin-1: a character Latin-1 holds becomes its single byte, here
    // 0xFC, and one it cannot hold becomes '?'.
    QTest::newRow("poll latin-1 host") << ControlTextChannel::passwordConfigRequest(QString::fromUtf8("b\xc3\xbcro-\xe5\x8a\x9e"))
                                       << QByteArray("GETPASSWORDCONFIG\r\nb\xfcro-?\r\n");
    // CR and LF are dropped from the host rather than sent, so "evil\r\nCHECKPASSWORD\n" stays one
    // field, "evilCHECKPASSWORD", and cannot start a line of its own.
    QTest::newRow("poll host with line breaks")
        << ControlTextChannel::passwordConfigRequest("evil\r\nCHECKPASSWORD\n") << QByteArray("GETPASSWORDCONFIG\r\nevilCHECKPASSWORD\r\n");
    // Unlike the poll, a password request ends with an empty line after the password, and an empty
    // password still yields all three line ends.
    QTest::newRow("password") << ControlTextChannel::checkPasswordRequest("123456")
                              << QByteArray("CHECKPASSWORD\r\n123456\r\n\r\n");
    QTest::newRow("empty password") << ControlTextChannel::checkPasswordRequest(QString())
                                    << QByteArray("CHECKPASSWORD\r\n\r\n\r\n");
    QTest::newRow("server info") << ControlTextChannel::serverInfoRequest() << QByteArray("getserverinfo\r\nwindows\r\n");
    // The first argument goes on its own line and the other two follow as one "{640,-3}" line; a
    // negative value such as -3 is written as is.
    QTest::newRow("touch") << ControlTextChannel::mirrorTouchEvent(2, 640, -3)
                           << QByteArray("MIRRORTOUCHEVENT\r\n2\r\n{640,-3}\r\n");
    QTest::newRow("key") << ControlTextChannel::keyEvent(24) << QByteArray("KEYEVENT\r\n24\r\n");
}

void TestControlText::messages()
{
    QFETCH(QByteArray, message);
    QTEST(message, "expected");
}

// Reply bytes are read as UTF-8 text that ends at the first NUL, here after the "ok" of
// "ok\0junk"; line ends are kept and an empty reply gives empty text.
void TestControlText::replyText_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QByteArray("success\r\n") << QStringLiteral("success\r\n");
    QTest::newRow("cut at nul") << QByteArray("ok\0junk", 7) << QStringLiteral("ok");
    QTest::newRow("utf-8") << QByteArray("{\"n\":\"\xc3\xa9\"}") << QString::fromUtf8("{\"n\":\"\xc3\xa9\"}");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestControlText::replyText()
{
    QFETCH(QByteArray, reply);
    QTEST(ControlTextChannel::replyText(reply), "text");
}

// The simulated receiver that the client's tests talk to answers these
// messages as a receiver does.
void TestControlText::simulatorAnswers_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("right password") << ControlTextChannel::checkPasswordRequest("246810") << "CHECKPASSWORD"
                                    << QByteArray("success");
    QTest::newRow("wrong password") << ControlTextChannel::checkPasswordRequest("111111") << "CHECKPASSWORD"
                                    << QByteArray("failed");
    QTest::newRow("server info") << ControlTextChannel::serverInfoRequest() << "getserverinfo"
                                 << QByteArray("{\"status\":\"union\",\"ops_ip\":\"10.0.0.9\"}");
    QTest::newRow("poll") << ControlTextChannel::passwordConfigRequest("pc") << "GETPASSWORDCONFIG"
                          << QByteArray("PASSWORDCONFIG 0\r\n");
}

// The simulator starts with password 246810 and a server-info text, so the right-password row
// matches and the server-info reply is that same text byte for byte.
void TestControlText::simulatorAnswers()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, command);
    QFETCH(QByteArray, reply);

    ReceiverSimulator sim(testenv::uniqueLoopbackAddress());
    QVERIFY2(sim.start({"--password", "246810", "--server-info", "{\"status\":\"union\",\"ops_ip\":\"10.0.0.9\"}"}),
             qPrintable(sim.output()));
    QTcpSocket socket;
    socket.connectToHost(sim.bindAddress(), ControlTextChannel::Port);
    QVERIFY(socket.waitForConnected(3000));
    socket.write(message);
    QByteArray got;
    // Reads until at least as many bytes as the expected reply have come or 3000 ms pass without
    // data, so a short reply fails the comparison below instead of hanging.
    while (got.size() < reply.size() && socket.waitForReadyRead(3000))
        got += socket.readAll();
    QCOMPARE(got, reply);

    // The simulator also records what it received: the command is the message's first line, and
    // the raw bytes must equal what was written.
    QVERIFY(sim.waitForRecords("text", "message"));
    const QJsonObject record = sim.records("text", "message").first();
    QCOMPARE(record.value("command").toString(), command);
    QCOMPARE(ReceiverSimulator::raw(record), message);
}

QTEST_GUILESS_MAIN(TestControlText)
#include "tst_controltext.moc"
