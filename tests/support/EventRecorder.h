#pragma once

#include "KSWindowsSDK.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>

// Collects engine events with their data and arrival time, from any thread.
// The audio channel's report that no sound server answers is counted apart:
// most tests run without one, and it comes whenever the channel gets to it,
// so events() holds what the session reports.
class EventRecorder
{
public:
    struct Event {
        int code;
        int data; // -1 for a null data pointer
        qint64 atMs;
        // CLOCK_MONOTONIC in milliseconds folded to 32 bits, as the receiver
        // simulator stamps what it receives.
        double monotonicMs;
    };
    // The same clock now.
    static double monotonicNowMs();

    EventRecorder();
    // Fills the record so that the engine calls back into this recorder.
    void attach(KSWindowParam &param);
    QList<Event> events() const;
    QList<int> codes() const;
    bool waitFor(int code, int count = 1, int timeoutMs = 10000) const;
    int noSoundServerReports() const;

private:
    static void callback(KSWindowParam *param, int event, int *data);

    mutable QMutex m_lock;
    QList<Event> m_events;
    int m_noSoundServer = 0;
    QElapsedTimer m_clock;
};
