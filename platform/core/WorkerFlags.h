#pragma once

#include <atomic>

// The running and stop-request flags a polling worker shares with the thread
// that starts and stops it. Waits poll in 20 ms steps.
class WorkerFlags
{
public:
    static constexpr int PollMs = 20;

    // Called by the starter before it starts the routine: a stop left over
    // from a worker that never started, or from an earlier run, must neither
    // end the new run at once nor hide a stop that comes before it begins.
    void prepareStart();
    // Called by the work routine when it begins and when it has ended. A
    // stop requested before the routine began is kept, so a routine that
    // starts after its starter gave up on it ends at once.
    void begin();
    void end();

    bool isRunning() const { return m_running.load() != 0; }
    bool stopRequested() const { return m_stopRequested.load() != 0; }
    bool isWorking() const { return isRunning() && !stopRequested(); }
    // Lets the work routine end itself, as a stop request would.
    void requestStop() { m_stopRequested.store(1); }

    // Waits until the routine has begun since prepareStart, even when it has
    // ended again before a poll saw it run; false after timeoutMs.
    bool waitUntilRunning(int timeoutMs) const;
    // Asks the routine to stop and waits until a running one has returned.
    // Waiting for the routine (not for the request flag) cannot miss a
    // routine that ended by itself just before the request was set; a
    // routine that has not begun yet finds the request when it does.
    void requestStopAndWait();

private:
    std::atomic<int> m_running{0};
    std::atomic<int> m_stopRequested{0};
    std::atomic<int> m_ended{0};
};
