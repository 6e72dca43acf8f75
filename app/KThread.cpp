#include "KThread.h"

#include "QsLog.h"

#include <QDebug>
#include <QElapsedTimer>

namespace {
constexpr int MinimumWorkMs = 100;
} // namespace

KThread::KThread(int startTimeoutMs)
    : startTimeoutMs(startTimeoutMs)
    , flags(*this)
{
}

KThread::~KThread() = default;

void KThread::start()
{
    qDebug() << "KTHread start";
    if (!flags.start(startTimeoutMs))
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
    qDebug() << "KThread doWork over";
}

void KThread::stop()
{
    qDebug() << "KThread stop begin\n";
    flags.stop();
    qDebug() << "KThread stop over\n";
}
