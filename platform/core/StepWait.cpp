#include "StepWait.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtGlobal>

StepWait::Result StepWait::until(const std::function<bool()> &done, const StopCheck &stop, int timeoutMs, int stepMs)
{
    QElapsedTimer clock;
    clock.start();
    const int step = qBound(1, stepMs, MaxStepMs);
    for (;;) {
        if (done && done())
            return Result::Done;
        if (stop && stop())
            return Result::Stopped;
        if (clock.elapsed() >= timeoutMs)
            return Result::TimedOut;
        QThread::msleep(unsigned(step));
    }
}
