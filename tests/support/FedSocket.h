#pragma once

#include <QAbstractSocket>
#include <QThread>
#include <QVector>

#include <cstring>

// A connected socket stand-in whose bytes come one read at a time: each
// wait for data lets the next queued read in. Once they are used up the
// peer is quiet (a wait sleeps its time, up to 10 ms a call) or, with
// closeAtEnd, has closed the connection.
class FedSocket : public QAbstractSocket
{
public:
    explicit FedSocket(QVector<QByteArray> reads = {}, bool closeAtEnd = false)
        : QAbstractSocket(TcpSocket, nullptr)
        , m_reads(std::move(reads))
        , m_closeAtEnd(closeAtEnd)
    {
        setOpenMode(QIODevice::ReadWrite);
        setSocketState(ConnectedState);
    }
    ~FedSocket() override { setOpenMode(QIODevice::NotOpen); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_pending.size() + QIODevice::bytesAvailable(); }
    bool waitForReadyRead(int msecs) override
    {
        if (m_next < m_reads.size()) {
            m_pending += m_reads[m_next];
            m_fed += m_reads[m_next++].size();
            return true;
        }
        if (m_closeAtEnd)
            setSocketState(UnconnectedState);
        else if (msecs > 0)
            QThread::msleep(ulong(qMin(msecs, 10)));
        return false;
    }
    // More reads, let in after those queued.
    void queue(const QVector<QByteArray> &reads) { m_reads += reads; }
    // Bytes let in so far.
    qint64 fed() const { return m_fed; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_pending.size());
        if (n > 0)
            std::memcpy(data, m_pending.constData(), size_t(n));
        m_pending.remove(0, int(n));
        return n;
    }
    qint64 writeData(const char *, qint64 size) override { return size; }

private:
    QVector<QByteArray> m_reads;
    bool m_closeAtEnd;
    int m_next = 0;
    qint64 m_fed = 0;
    QByteArray m_pending;
};
