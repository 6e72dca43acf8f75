#pragma once

#include "KSWindowsSDK.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>

// Collects engine events with their data and arrival time, from any thread.
class EventRecorder
{
public:
    struct Event {
        int code;
        int data; // -1 for a null data pointer
        qint64 atMs;
    };

    EventRecorder();
    // Fills the record so that the engine calls back into this recorder.
    void attach(KSWindowParam &param);
    QList<Event> events() const;
    QList<int> codes() const;
    bool waitFor(int code, int count = 1, int timeoutMs = 10000) const;

private:
    static void callback(KSWindowParam *param, int event, int *data);

    mutable QMutex m_lock;
    QList<Event> m_events;
    QElapsedTimer m_clock;
};
