#include "KThread.h"

#include "QsLog.h"

#include <QDebug>
#include <QElapsedTimer>

namespace {
constexpr int PollMs = 20;
constexpr int MinimumWorkMs = 100;
} // namespace

KThread::KThread() = default;

KThread::~KThread()
{
    delete workerThread;
}

void KThread::start()
{
    qDebug() << "KTHread start";
    QMutexLocker lock(&mutex);
    workerThread = new QThread;
    moveToThread(workerThread);
    connect(workerThread, SIGNAL(started()), this, SLOT(doWork()), Qt::DirectConnection);
    workerThread->start(QThread::InheritPriority);
    QElapsedTimer waited;
    waited.start();
    while (running.load() == 0) {
        if (waited.elapsed() >= StartTimeoutMs) {
            QLOG_ERROR() << "KThread start: worker thread did not start within" << StartTimeoutMs << "ms";
            return;
        }
        QThread::msleep(PollMs);
    }
}

void KThread::doWork()
{
    qDebug() << "KThread doWork beign ";
    stopRequested.store(0);
    running.store(1);
    QElapsedTimer elapsed;
    elapsed.start();
    run();
    if (elapsed.elapsed() < MinimumWorkMs)
        QThread::msleep(MinimumWorkMs);
    stopRequested.store(0);
    running.store(0);
    workerThread->quit();
    qDebug() << "KThread doWork over";
}

void KThread::stop()
{
    qDebug() << "KThread stop begin\n";
    QMutexLocker lock(&mutex);
    if (running.load() != 0) {
        stopRequested.store(1);
        // Wait for the routine itself to end: it may have returned on its own
        // and reset the request just before we set it.
        while (running.load() != 0)
            QThread::msleep(PollMs);
    }
    if (workerThread)
        workerThread->wait();
    stopRequested.store(0);
    qDebug() << "KThread stop over\n";
}

bool KThread::isWorking() const
{
    return running.load() != 0 && stopRequested.load() == 0;
}
