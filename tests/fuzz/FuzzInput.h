#pragma once

#include <QByteArray>
#include <QVector>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken expectation ends the run the way a sanitizer report does.
#define FUZZ_CHECK(condition)                                                          \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                              \
        }                                                                              \
    } while (false)

// The fuzzer's bytes as a few leading choices and then the peer's bytes.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    // 0 once the input is used up.
    quint8 byte() { return m_offset < m_size ? m_data[m_offset++] : 0; }
    quint16 u16() { return quint16(byte() << 8 | byte()); }
    // Up to n bytes, fewer at the end of the input.
    QByteArray take(size_t n)
    {
        n = std::min(n, m_size - m_offset);
        const QByteArray bytes(reinterpret_cast<const char *>(m_data + m_offset), int(n));
        m_offset += n;
        return bytes;
    }
    QByteArray rest()
    {
        const QByteArray bytes(reinterpret_cast<const char *>(m_data + m_offset), int(m_size - m_offset));
        m_offset = m_size;
        return bytes;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_offset = 0;
};

// The bytes cut into the reads a peer's writes and the network could make of
// them: seed 0 is one read, other seeds pick sizes of 1 to 2 * seed bytes.
// Long inputs get no more than about MaxReads reads, which keeps a run fast;
// short ones explore every cut.
inline QVector<QByteArray> splitIntoReads(const QByteArray &bytes, quint8 seed)
{
    constexpr int MaxReads = 64;
    QVector<QByteArray> reads;
    if (seed == 0) {
        reads.append(bytes);
        return reads;
    }
    const int least = bytes.size() / MaxReads;
    quint32 state = 0x9e3779b9u ^ seed;
    for (int at = 0; at < bytes.size();) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const int size = least + 1 + int(state % (2u * seed));
        reads.append(bytes.mid(at, size));
        at += size;
    }
    return reads;
}
