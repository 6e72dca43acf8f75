/*
 * Fills a record's callback and user data so that engine events land in this recorder, which
 * stamps each one under a lock with its own elapsed time and a folded monotonic time.
 */
#include "EventRecorder.h"

#include <QThread>

#include <ctime>

EventRecorder::EventRecorder()
{
    m_clock.start();
}

void EventRecorder::attach(KSWindowParam &param)
{
    param.callback = &EventRecorder::callback;
    param.userData = this;
}

void EventRecorder::callback(KSWindowParam *param, int event, int *data)
{
    auto *self = static_cast<EventRecorder *>(param->userData);
    QMutexLocker lock(&self->m_lock);
    // Counted but not stored, so codes() and waitFor never see it.
    if (event == STREAM_NO_SOUND_SERVER) {
        ++self->m_noSoundServer;
        return;
    }
    self->m_events.append({event, data ? *data : -1, self->m_clock.elapsed(), monotonicNowMs()});
}

double EventRecorder::monotonicNowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const quint64 ms = quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits of the whole milliseconds and adds the sub-millisecond fraction; for
    // example 4294967296123 ms folds to 123.
    return double(quint32(ms)) + double(ts.tv_nsec % 1000000) / 1e6;
}

QList<EventRecorder::Event> EventRecorder::events() const
{
    QMutexLocker lock(&m_lock);
    return m_events;
}

QList<int> EventRecorder::codes() const
{
    QList<int> out;
    for (const Event &e : events())
        out.append(e.code);
    return out;
}

bool EventRecorder::waitFor(int code, int count, int timeoutMs) const
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        // Polls a fresh copy of the codes every 20 ms, so the lock is never held while it sleeps.
        if (codes().count(code) >= count)
            return true;
        QThread::msleep(20);
    }
    return false;
}

int EventRecorder::noSoundServerReports() const
{
    QMutexLocker lock(&m_lock);
    return m_noSoundServer;
}
