/*
 * Delegates start, work and stop to the polling worker, tracing each to the debug output. A start
 * that the base reports as failed is also logged as an error with the time-out.
 */
#include "KThread.h"

#include "QsLog.h"

#include <QDebug>

KThread::KThread(int startTimeoutMs)
    : PollingWorker(startTimeoutMs)
{
}

KThread::~KThread() = default;

void KThread::start()
{
    qDebug() << "KTHread start";
    if (!PollingWorker::start())
        QLOG_ERROR() << "KThread start: worker thread did not start within" << startTimeout() << "ms";
}

void KThread::doWork()
{
    qDebug() << "KThread doWork beign ";
    PollingWorker::doWork();
    qDebug() << "KThread doWork over";
}

void KThread::stop()
{
    qDebug() << "KThread stop begin\n";
    PollingWorker::stop();
    qDebug() << "KThread stop over\n";
}
