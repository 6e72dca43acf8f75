#include "FramePacer.h"

#include <algorithm>

FramePacer::FramePacer(qint64 intervalUs)
    : m_intervalUs(std::max<qint64>(intervalUs, 1))
{
}

qint64 FramePacer::waitUs(qint64 nowUs) const
{
    if (!m_started)
        return 0;
    return std::max<qint64>(0, m_dueUs - m_intervalUs - nowUs);
}

void FramePacer::grabbed(qint64 nowUs)
{
    // A pause (a still screen, a slow receiver) earns no run of grabs
    // afterwards: the deadline never lags behind now.
    m_dueUs = (m_started ? std::max(m_dueUs, nowUs) : nowUs) + m_intervalUs;
    m_started = true;
}
