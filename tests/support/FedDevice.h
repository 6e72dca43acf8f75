/*
 * A read-only sequential device whose readable bytes are exactly those passed to feed(), drained
 * front first, so a test can deliver a stream in pieces.
 */
#pragma once

#include <QIODevice>

#include <cstring>

// A socket stand-in: a sequential device whose bytes arrive when fed.
class FedDevice : public QIODevice
{
public:
    FedDevice() { open(QIODevice::ReadOnly); }
    void feed(const QByteArray &bytes) { m_pending += bytes; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_pending.size() + QIODevice::bytesAvailable(); }
    QByteArray rest() { return readAll(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Reads return what is pending: with 3 bytes fed and maxSize 8, n is 3; with nothing fed,
        // n is 0.
        const qint64 n = qMin<qint64>(maxSize, m_pending.size());
        if (n > 0)
            std::memcpy(data, m_pending.constData(), size_t(n));
        m_pending.remove(0, int(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_pending;
};
