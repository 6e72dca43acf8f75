#include "PollingWorker.h"

#include <QElapsedTimer>

PollingWorker::PollingWorker(int startTimeoutMs)
    : startTimeoutMs(startTimeoutMs)
    , flags(*this)
{
}

PollingWorker::~PollingWorker() = default;

bool PollingWorker::start()
{
    return flags.start(startTimeoutMs);
}

void PollingWorker::doWork()
{
    flags.begin();
    QElapsedTimer elapsed;
    elapsed.start();
    run();
    if (elapsed.elapsed() < MinimumWorkMs)
        QThread::msleep(MinimumWorkMs);
    flags.end();
}

void PollingWorker::stop()
{
    flags.stop();
}
