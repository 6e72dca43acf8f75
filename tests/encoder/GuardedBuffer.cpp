/*
 * Allocates an anonymous private mapping that is rounded up to whole pages, plus one extra page
 * made inaccessible. The buffer starts where its last byte sits right before that page. If mmap
 * fails, data() stays null. The destructor unmaps the whole mapping.
 */
#include "GuardedBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

GuardedBuffer::GuardedBuffer(size_t size)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t dataPages = (size + page - 1) / page;
    m_mappingSize = (dataPages + 1) * page;
    m_mapping = mmap(nullptr, m_mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m_mapping == MAP_FAILED) {
        m_mapping = nullptr;
        return;
    }
    auto *base = static_cast<unsigned char *>(m_mapping);
    mprotect(base + dataPages * page, page, PROT_NONE);
    // Example: with 4096-byte pages and size 5000, dataPages is 2, the mapping is 12288 bytes, the
    // guard page starts at 8192 and data starts at 3192.
    m_data = base + dataPages * page - size;
}

GuardedBuffer::~GuardedBuffer()
{
    if (m_mapping)
        munmap(m_mapping, m_mappingSize);
}
