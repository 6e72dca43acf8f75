#include "desktop_thread.h"

#include "QsLog.h"

#include <QElapsedTimer>

namespace {
constexpr int MinimumWorkMs = 100;
} // namespace

desktop_thread::desktop_thread(int startTimeoutMs)
    : startTimeoutMs(startTimeoutMs)
    , flags(*this)
{
}

desktop_thread::~desktop_thread() = default;

void desktop_thread::start()
{
    if (!flags.start(startTimeoutMs))
        QLOG_ERROR() << "desktop_thread start: worker thread did not start within" << startTimeoutMs << "ms";
}

void desktop_thread::doWork()
{
    flags.begin();
    QElapsedTimer elapsed;
    elapsed.start();
    run();
    if (elapsed.elapsed() < MinimumWorkMs)
        QThread::msleep(MinimumWorkMs);
    flags.end();
}

void desktop_thread::stop()
{
    flags.stop();
}
