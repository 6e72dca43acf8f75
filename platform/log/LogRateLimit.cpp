#include "LogRateLimit.h"

#include "Clock.h"

#include <QString>

LogRateLimit::LogRateLimit(int perWindow, quint32 windowMs)
    : m_perWindow(qMax(1, perWindow)), m_windowMs(qMax(1u, windowMs))
{
}

bool LogRateLimit::admit(quint64 *skipped)
{
    return admitAt(tickCountMs(), skipped);
}

bool LogRateLimit::admitAt(quint32 nowMs, quint64 *skipped)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started || quint32(nowMs - m_windowStart) >= m_windowMs) {
        m_started = true;
        m_windowStart = nowMs;
        m_inWindow = 0;
    }
    if (m_inWindow >= m_perWindow) {
        ++m_skipped;
        *skipped = 0;
        return false;
    }
    ++m_inWindow;
    *skipped = m_skipped;
    m_skipped = 0;
    return true;
}

QString LogRateLimit::more(quint64 skipped)
{
    if (skipped == 0)
        return QString();
    return QStringLiteral("(%1 more since the last line)").arg(skipped);
}
