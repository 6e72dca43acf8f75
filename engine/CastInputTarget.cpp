/*
 * Guards one optional input target with a mutex; get returns a copy, so callers hold no lock.
 */
#include "CastInputTarget.h"

void CastInputTarget::set(const PortalScreenCast::InputTarget &target)
{
    QMutexLocker lock(&m_lock);
    m_target = target;
}

void CastInputTarget::clear()
{
    QMutexLocker lock(&m_lock);
    m_target.reset();
}

std::optional<PortalScreenCast::InputTarget> CastInputTarget::get() const
{
    QMutexLocker lock(&m_lock);
    return m_target;
}
