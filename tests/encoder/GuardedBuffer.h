#pragma once

#include <cstddef>

// Memory whose last byte is followed by an inaccessible page, so a read
// past the end crashes instead of passing unnoticed.
class GuardedBuffer
{
public:
    explicit GuardedBuffer(size_t size);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer &) = delete;
    GuardedBuffer &operator=(const GuardedBuffer &) = delete;

    unsigned char *data() const { return m_data; }

private:
    void *m_mapping = nullptr;
    size_t m_mappingSize = 0;
    unsigned char *m_data = nullptr;
};
