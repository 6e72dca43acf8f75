#pragma once

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

// A connection to the sound server (PulseAudio, or PipeWire's pulse server)
// run by a private threaded main loop. Calls into the context need the loop
// locked: take a Lock.
class PulseMainLoop
{
public:
    PulseMainLoop();
    ~PulseMainLoop();
    PulseMainLoop(const PulseMainLoop &) = delete;
    PulseMainLoop &operator=(const PulseMainLoop &) = delete;

    // Connects without spawning a server; false when none answers.
    bool connect(const char *clientName);
    bool isReady() const;

    pa_threaded_mainloop *loop() const { return m_loop; }
    pa_context *context() const { return m_context; }

    // Waits (the loop locked) until the operation has ended or the
    // connection failed; takes ownership of the operation. False on failure.
    bool finish(pa_operation *operation);
    // Wakes a thread waiting in finish() or in the loop; for callbacks.
    void signal();

    class Lock
    {
    public:
        explicit Lock(const PulseMainLoop &pulse);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_loop;
    };

private:
    static void onContextState(pa_context *context, void *user);
    static void onOperationState(pa_operation *operation, void *user);
    bool contextGood() const;

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};
