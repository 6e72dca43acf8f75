#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed set of threads that run the bands of one job in parallel, the
// calling thread taking a band itself. Created once and reused for every
// job; the destructor joins the threads, which only ever wait for the next
// job, so it returns at once.
class BandPool
{
public:
    // threads: helpers besides the caller; 0 runs every job on the caller.
    explicit BandPool(int threads);
    ~BandPool();
    BandPool(const BandPool &) = delete;
    BandPool &operator=(const BandPool &) = delete;

    // How many bands run at the same time: the helpers and the caller.
    int width() const { return int(m_threads.size()) + 1; }

    // Runs band(0) .. band(count - 1) and returns when all have finished.
    // The caller takes bands as well; band must not throw.
    void run(int count, const std::function<void(int band)> &band);

private:
    void serve();
    // Takes the next unclaimed band of the current job, or -1.
    int claim();

    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(int)> *m_job = nullptr;
    int m_count = 0;
    int m_next = 0;
    int m_unfinished = 0;
    unsigned m_generation = 0;
    bool m_stopping = false;
};
