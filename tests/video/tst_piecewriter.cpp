// The video writer against a receiver that stops reading: it must hold at
// most the packet in hand, see a stop request while it waits, and deliver
// every byte in order once the receiver reads again.
#include "PieceWriter.h"

#include <QTcpSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// A listener whose accepted connection reads only when told to, with system
// buffers small enough that a stop in reading is felt at once.
class StallingReceiver
{
public:
    StallingReceiver()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) == 0 && ::listen(m_listener, 1) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~StallingReceiver()
    {
        if (m_reader.joinable())
            m_reader.join();
        if (m_connection >= 0)
            ::close(m_connection);
        ::close(m_listener);
    }

    quint16 port() const { return m_port; }
    bool accept()
    {
        m_connection = ::accept(m_listener, nullptr, nullptr);
        return m_connection >= 0;
    }
    // Reads until `bytes` have come or the peer closed.
    void startReading(qint64 bytes)
    {
        m_reader = std::thread([this, bytes] {
            char chunk[65536];
            while (m_received.size() < bytes) {
                const ssize_t n = ::recv(m_connection, chunk, sizeof chunk, 0);
                if (n <= 0)
                    break;
                m_received.append(chunk, int(n));
            }
        });
    }
    QByteArray received()
    {
        m_reader.join();
        return m_received;
    }

private:
    int m_listener = -1;
    int m_connection = -1;
    quint16 m_port = 0;
    std::thread m_reader;
    QByteArray m_received;
};

// Writes packets from a thread of its own, as the video worker does, noting
// the most the socket ever held queued.
class WriterThread
{
public:
    WriterThread(quint16 port, int pieceWaitMs, const QList<QByteArray> &packets)
    {
        m_thread = std::thread([this, port, pieceWaitMs, packets] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (!socket.waitForConnected(3000))
                return;
            socket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 2048);
            auto stopRequested = [this, &socket] {
                m_peakQueued = qMax(m_peakQueued.load(), socket.bytesToWrite());
                return m_stop.load();
            };
            PieceWriter writer(socket, stopRequested, 600, pieceWaitMs);
            for (const QByteArray &packet : packets) {
                const QByteArray head = QByteArray::number(packet.size()).rightJustified(8, '0');
                if (!writer.write(head, packet.constData(), packet.size())) {
                    m_cutShort = true;
                    break;
                }
                ++m_written;
            }
            m_ended = true;
        });
    }
    ~WriterThread()
    {
        m_stop = true;
        m_thread.join();
    }

    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_peakQueued{0};
    std::atomic<int> m_written{0};
    std::atomic<bool> m_cutShort{false};
    std::atomic<bool> m_ended{false};

private:
    std::thread m_thread;
};

QList<QByteArray> numberedPackets(int count, int bytes)
{
    QList<QByteArray> packets;
    for (int i = 0; i < count; ++i)
        packets.append(QByteArray(bytes, char('a' + i % 26)));
    return packets;
}

} // namespace

class PieceWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void stalledReaderHoldsTheWriterToOnePacket()
    {
        StallingReceiver receiver;
        QVERIFY(receiver.port() != 0);
        // Two pieces a packet and a short piece wait: a writer that queued on
        // past a stalled reader would hold many packets within the stall.
        const QList<QByteArray> packets = numberedPackets(400, 1000);
        WriterThread writer(receiver.port(), 100, packets);
        QVERIFY(receiver.accept());
        QTest::qWait(2500);
        const int writtenInStall = writer.m_written;
        QVERIFY2(writer.m_peakQueued <= 1000 + 8,
                 qPrintable(QStringLiteral("%1 bytes queued").arg(writer.m_peakQueued.load())));
        QVERIFY(writtenInStall < packets.size());

        QByteArray expected;
        for (const QByteArray &p : packets)
            expected += QByteArray::number(p.size()).rightJustified(8, '0') + p;
        receiver.startReading(expected.size());
        QTRY_VERIFY_WITH_TIMEOUT(writer.m_ended.load(), 10000);
        QCOMPARE(writer.m_written.load(), packets.size());
        QVERIFY(!writer.m_cutShort);
        QVERIFY(receiver.received() == expected);
    }

    void stopEndsAWaitForAStalledReader()
    {
        StallingReceiver receiver;
        QVERIFY(receiver.port() != 0);
        WriterThread writer(receiver.port(), 3000, numberedPackets(50, 200000));
        QVERIFY(receiver.accept());
        QTest::qWait(1000);
        QVERIFY(!writer.m_ended);
        QElapsedTimer stopping;
        stopping.start();
        writer.m_stop = true;
        QTRY_VERIFY_WITH_TIMEOUT(writer.m_ended.load(), 2000);
        QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
        QVERIFY(writer.m_cutShort);
    }
};

QTEST_GUILESS_MAIN(PieceWriterTest)
#include "tst_piecewriter.moc"
