/*
 * Runs screen-animator for the object's lifetime; ready only if its first output within five
 * seconds contains "ready".
 */
#include "ScreenAnimator.h"

#include "TestEnvironment.h"

ScreenAnimator::ScreenAnimator(const QStringList &args)
{
    m_process.start(testenv::binary(QStringLiteral("screen-animator")), args);
    m_ready = m_process.waitForReadyRead(5000) && m_process.readAll().contains("ready");
}

ScreenAnimator::~ScreenAnimator()
{
    m_process.kill();
    m_process.waitForFinished();
}
