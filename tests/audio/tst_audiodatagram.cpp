/*
 * Exercises sendAudio and desktop_audio over loopback UDP, with one socket sending and another,
 * bound to a system-chosen localhost port, reading back what arrived. The tests check the
 * datagram's header bytes and the sequence counter, the payload size limit, and that stopping the
 * audio worker returns quickly once its capture has ended on its own.
 */
#include "AudioDatagram.h"
#include "desktop_audio.h"

#include <QCoreApplication>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

class AudioDatagramTest : public QObject
{
    Q_OBJECT

    QUdpSocket receiver;
    QUdpSocket sender;

    // Waits up to two seconds only when nothing is queued yet, so a datagram that never arrives
    // shows up as a failed comparison rather than a hang.
    QByteArray receive()
    {
        if (!receiver.hasPendingDatagrams())
            receiver.waitForReadyRead(2000);
        return receiver.receiveDatagram().data();
    }

private slots:
    void initTestCase()
    {
        // Port 0 lets the system choose a free port; the tests then address the receiver through
        // receiver.localPort().
        QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
        QVERIFY(sender.bind(QHostAddress(QHostAddress::LocalHost), 0));
    }

    void headerCarriesTheSequenceAndFixedBytes_data()
    {
        QTest::addColumn<int>("sequence");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<int>("next");
        // Bytes 2 and 3 hold the sequence big-endian, and sendAudio advances the counter it was
        // given, so 65535 in a quint16 wraps to 0.
        QTest::newRow("first") << 0 << QByteArray::fromHex("80600000") << 1;
        QTest::newRow("second") << 1 << QByteArray::fromHex("80600001") << 2;
        QTest::newRow("wraps") << 65535 << QByteArray::fromHex("8060ffff") << 0;
    }

    void headerCarriesTheSequenceAndFixedBytes()
    {
        QFETCH(int, sequence);
        QFETCH(QByteArray, prefix);
        QFETCH(int, next);
        quint16 counter = quint16(sequence);
        const unsigned char payload[3] = {0xAA, 0xBB, 0xCC};
        // counter is passed by reference and moves on only because this send succeeds.
        QVERIFY(sendAudio(sender, QHostAddress::LocalHost, receiver.localPort(), counter, payload, 3));
        QCOMPARE(int(counter), next);
        const QByteArray datagram = receive();
        QCOMPARE(datagram.size(), AudioDatagramHeader::Size + 3);
        QCOMPARE(datagram.left(4), prefix);
        // Bytes 4 to 7 are not compared; from byte 8 come four fixed bytes and then the three
        // payload bytes.
        QCOMPARE(datagram.mid(8), QByteArray::fromHex("01000000aabbcc"));
    }

    void oversizedPayloadIsRefusedWithoutUsingASequenceNumber()
    {
        quint16 counter = 7;
        const QByteArray big(AudioMaxPayload + 1, 'x');
        // One byte over AudioMaxPayload must be refused and must leave the counter at 7.
        QVERIFY(!sendAudio(sender, QHostAddress::LocalHost, receiver.localPort(), counter,
                           reinterpret_cast<const unsigned char *>(big.constData()), big.size()));
        QCOMPARE(int(counter), 7);
        const QByteArray largest(AudioMaxPayload, 'y');
        QVERIFY(sendAudio(sender, QHostAddress::LocalHost, receiver.localPort(), counter,
                          reinterpret_cast<const unsigned char *>(largest.constData()), largest.size()));
        // The largest accepted payload fills a datagram of exactly AudioDatagramCapacity bytes.
        QCOMPARE(receive().size(), AudioDatagramCapacity);
    }

    void stopAfterTheCaptureEndedReturnsAtOnce()
    {
        // No sound server: the worker's capture ends by itself.
        qputenv("PULSE_SERVER", "unix:/nonexistent/castwell-test");
        desktop_audio audio(QStringLiteral("127.0.0.1"), receiver.localPort());
        audio.start();
        // Gives the worker time for its capture to fail and end before stop is called.
        QTest::qWait(300);
        QElapsedTimer stopping;
        stopping.start();
        audio.stop();
        QVERIFY(stopping.elapsed() < 1000);
        // Nothing was sent, so the sequence has not moved from 0.
        QCOMPARE(int(audio.sequence()), 0);
    }
};

QTEST_GUILESS_MAIN(AudioDatagramTest)
#include "tst_audiodatagram.moc"
