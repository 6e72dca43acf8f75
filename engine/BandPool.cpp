/*
 * Runs a job's bands on helper threads and on the caller: run publishes the job under the mutex
 * and bumps the generation, every thread claims indices from m_next, and run returns once
 * m_unfinished falls to zero.
 */
#include "BandPool.h"

BandPool::BandPool(int threads)
{
    m_threads.reserve(size_t(threads > 0 ? threads : 0));
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { serve(); });
}

BandPool::~BandPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void BandPool::run(int count, const std::function<void(int band)> &band)
{
    if (count <= 0)
        return;
    // With no helper or only one band, the bands run inline on the caller and the shared job state
    // is never touched.
    if (m_threads.empty() || count == 1) {
        for (int i = 0; i < count; ++i)
            band(i);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = &band;
        m_count = count;
        m_next = 0;
        m_unfinished = count;
        // Helpers wake on a changed generation, so each job wakes them once.
        ++m_generation;
    }
    m_wake.notify_all();
    // The caller works too, so a job finishes even while the helpers have
    // not yet woken up.
    for (int i = claim(); i >= 0; i = claim()) {
        band(i);
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_unfinished;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // Helpers may still be inside a band; m_job points at the caller's function, so run must not
    // return before they finish.
    m_done.wait(lock, [this] { return m_unfinished == 0; });
    m_job = nullptr;
}

int BandPool::claim()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_next < m_count ? m_next++ : -1;
}

void BandPool::serve()
{
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
        if (m_stopping)
            return;
        seen = m_generation;
        while (m_next < m_count) {
            const int i = m_next++;
            const std::function<void(int)> &job = *m_job;
            lock.unlock();
            job(i);
            lock.lock();
            if (--m_unfinished == 0)
                m_done.notify_one();
        }
    }
}
