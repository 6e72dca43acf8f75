/*
 * Starts the PollingWorker base, and only logs an error when its thread misses the start timeout.
 */
#include "desktop_thread.h"

#include "QsLog.h"

desktop_thread::desktop_thread(int startTimeoutMs)
    : PollingWorker(startTimeoutMs)
{
}

desktop_thread::~desktop_thread() = default;

void desktop_thread::start()
{
    if (!PollingWorker::start())
        QLOG_ERROR() << "desktop_thread start: worker thread did not start within" << startTimeout() << "ms";
}
