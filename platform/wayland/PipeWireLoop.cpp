/*
 * Runs a PipeWire connection on a thread loop of its own. The constructor initializes the library
 * once per process, then makes the loop and a context on it. connect starts the loop's thread and,
 * holding the loop lock, connects the core. The destructor stops that thread before it disconnects
 * the core and destroys the context and the loop. Lock holds the thread loop's lock for as long as
 * it exists.
 */
#include "PipeWireLoop.h"

#include <mutex>

namespace {

// Once per process, never undone: other users of the library may be about.
void initializePipeWire()
{
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

} // namespace

PipeWireLoop::PipeWireLoop()
{
    initializePipeWire();
    m_loop = pw_thread_loop_new("castwell-pw", nullptr);
    if (m_loop)
        m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
}

PipeWireLoop::~PipeWireLoop()
{
    stop();
    if (m_core)
        pw_core_disconnect(m_core);
    if (m_context)
        pw_context_destroy(m_context);
    if (m_loop)
        pw_thread_loop_destroy(m_loop);
}

bool PipeWireLoop::connect(UniqueFd remote)
{
    // A loop that failed to be made also leaves the context null, so this refuses it, and it also
    // refuses a second connect.
    if (!m_context || m_core)
        return false;
    if (pw_thread_loop_start(m_loop) < 0)
        return false;
    m_running = true;
    Lock lock(*this);
    // The core takes the descriptor over, also when it fails.
    m_core = remote.isValid() ? pw_context_connect_fd(m_context, remote.release(), nullptr, 0)
                              : pw_context_connect(m_context, nullptr, 0);
    return m_core != nullptr;
}

void PipeWireLoop::stop()
{
    if (!m_running)
        return;
    m_running = false;
    pw_thread_loop_stop(m_loop);
}

PipeWireLoop::Lock::Lock(const PipeWireLoop &loop)
    : m_loop(loop.m_loop)
{
    pw_thread_loop_lock(m_loop);
}

PipeWireLoop::Lock::~Lock()
{
    pw_thread_loop_unlock(m_loop);
}
