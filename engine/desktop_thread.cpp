#include "desktop_thread.h"

#include "QsLog.h"

#include <QElapsedTimer>

namespace {
constexpr int MinimumWorkMs = 100;
} // namespace

desktop_thread::desktop_thread(int startTimeoutMs)
    : startTimeoutMs(startTimeoutMs)
{
}

desktop_thread::~desktop_thread()
{
    delete workerThread;
}

void desktop_thread::start()
{
    QMutexLocker lock(&mutex);
    flags.prepareStart();
    workerThread = new QThread;
    moveToThread(workerThread);
    connect(workerThread, SIGNAL(started()), this, SLOT(doWork()));
    workerThread->start(QThread::InheritPriority);
    if (!flags.waitUntilRunning(startTimeoutMs))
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
    workerThread->quit();
}

void desktop_thread::stop()
{
    QMutexLocker lock(&mutex);
    flags.requestStopAndWait();
    if (workerThread)
        workerThread->wait();
}
