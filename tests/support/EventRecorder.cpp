#include "EventRecorder.h"

#include <QThread>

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
    self->m_events.append({event, data ? *data : -1, self->m_clock.elapsed()});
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
        if (codes().count(code) >= count)
            return true;
        QThread::msleep(20);
    }
    return false;
}
