/*
 * Wraps a threaded main loop and its context: the loop runs on its own thread, callers hold a Lock
 * around every context call, and waits go through pa_threaded_mainloop_wait, which releases the
 * lock until a callback calls signal. connect must succeed before the context is used.
 */
#include "PulseMainLoop.h"

#include "QsLog.h"

#include <pulse/error.h>
#include <pulse/operation.h>

PulseMainLoop::PulseMainLoop()
    : m_loop(pa_threaded_mainloop_new())
{
}

PulseMainLoop::~PulseMainLoop()
{
    if (m_context) {
        {
            Lock lock(*this);
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
        }
        // The loop is stopped outside the lock, which pa_threaded_mainloop_stop requires, and the
        // context is unreffed only after its thread has stopped.
        pa_threaded_mainloop_stop(m_loop);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_threaded_mainloop_free(m_loop);
}

bool PulseMainLoop::connect(const char *clientName)
{
    // A second connect is refused while a context exists.
    if (!m_loop || m_context)
        return false;
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), clientName);
    if (!m_context)
        return false;
    // Set before the loop starts, so no state change goes unsignalled.
    pa_context_set_state_callback(m_context, &PulseMainLoop::onContextState, this);
    if (pa_threaded_mainloop_start(m_loop) < 0)
        return false;
    Lock lock(*this);
    // No autospawn: a missing server means no sound capture, never a new
    // server started behind the user's back.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        QLOG_WARN() << "Sound server connection failed:" << pa_strerror(pa_context_errno(m_context));
        return false;
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            return true;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            QLOG_WARN() << "Sound server connection failed:" << pa_strerror(pa_context_errno(m_context));
            return false;
        }
        pa_threaded_mainloop_wait(m_loop);
    }
}

bool PulseMainLoop::isReady() const
{
    if (!m_context)
        return false;
    Lock lock(*this);
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

bool PulseMainLoop::contextGood() const
{
    return PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context));
}

bool PulseMainLoop::finish(pa_operation *operation)
{
    if (!operation)
        return false;
    // The loop is locked, so the operation cannot end before this is set.
    pa_operation_set_state_callback(operation, &PulseMainLoop::onOperationState, this);
    // Also ends when the connection fails, since the operation could then never finish; a
    // cancelled operation counts as failure.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING && contextGood())
        pa_threaded_mainloop_wait(m_loop);
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return done;
}

void PulseMainLoop::signal()
{
    // 0: the signalling thread does not wait for the woken thread to accept.
    pa_threaded_mainloop_signal(m_loop, 0);
}

void PulseMainLoop::onContextState(pa_context *, void *user)
{
    static_cast<PulseMainLoop *>(user)->signal();
}

void PulseMainLoop::onOperationState(pa_operation *, void *user)
{
    static_cast<PulseMainLoop *>(user)->signal();
}

// Holds the loop lock for the object's lifetime.
PulseMainLoop::Lock::Lock(const PulseMainLoop &pulse)
    : m_loop(pulse.m_loop)
{
    pa_threaded_mainloop_lock(m_loop);
}

PulseMainLoop::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_loop);
}
