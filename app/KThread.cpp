#include "KThread.h"

#include "QsLog.h"

#include <QDebug>
#include <QElapsedTimer>

namespace {
constexpr int MinimumWorkMs = 100;
} // namespace

KThread::KThread(int startTimeoutMs)
    : startTimeoutMs(startTimeoutMs)
{
}

KThread::~KThread()
{
    delete workerThread;
}

void KThread::start()
{
    qDebug() << "KTHread start";
    QMutexLocker lock(&mutex);
    flags.prepareStart();
    workerThread = new QThread;
    moveToThread(workerThread);
    connect(workerThread, SIGNAL(started()), this, SLOT(doWork()), Qt::DirectConnection);
    workerThread->start(QThread::InheritPriority);
    if (!flags.waitUntilRunning(startTimeoutMs))
        QLOG_ERROR() << "KThread start: worker thread did not start within" << startTimeoutMs << "ms";
}

void KThread::doWork()
{
    qDebug() << "KThread doWork beign ";
    flags.begin();
    QElapsedTimer elapsed;
    elapsed.start();
    run();
    if (elapsed.elapsed() < MinimumWorkMs)
        QThread::msleep(MinimumWorkMs);
    flags.end();
    workerThread->quit();
    qDebug() << "KThread doWork over";
}

void KThread::stop()
{
    qDebug() << "KThread stop begin\n";
    QMutexLocker lock(&mutex);
    flags.requestStopAndWait();
    if (workerThread)
        workerThread->wait();
    qDebug() << "KThread stop over\n";
}
