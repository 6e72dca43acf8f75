#pragma once

#include "UniqueFd.h"

#include <pipewire/pipewire.h>

// A connection to a PipeWire server run by a thread loop of our own. Calls
// into objects made on the core need the loop locked (take a Lock); their
// callbacks run on the loop's thread. Whoever makes objects on the core
// calls stop() and then destroys them, before this goes.
class PipeWireLoop
{
public:
    PipeWireLoop();
    ~PipeWireLoop();
    PipeWireLoop(const PipeWireLoop &) = delete;
    PipeWireLoop &operator=(const PipeWireLoop &) = delete;

    // Starts the loop and connects through remote (the portal's) when it is
    // valid, else to the user's own server. False when that fails.
    bool connect(UniqueFd remote);
    // Ends the loop's thread: no callback runs after it returns.
    void stop();

    pw_thread_loop *loop() const { return m_loop; }
    pw_core *core() const { return m_core; }

    class Lock
    {
    public:
        explicit Lock(const PipeWireLoop &loop);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pw_thread_loop *m_loop;
    };

private:
    pw_thread_loop *m_loop = nullptr;
    pw_context *m_context = nullptr;
    pw_core *m_core = nullptr;
    bool m_running = false;
};
