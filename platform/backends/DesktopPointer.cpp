/*
 * Holds one pointer sample under a mutex. put overwrites it, clear resets it to an invalid
 * default, and latest copies it out.
 */
#include "DesktopPointer.h"

void DesktopPointer::put(bool visible, const QPoint &position, const QSize &size)
{
    QMutexLocker locker(&m_lock);
    m_newest.valid = true;
    m_newest.visible = visible;
    m_newest.position = position;
    m_newest.primarySize = size;
}

void DesktopPointer::clear()
{
    QMutexLocker locker(&m_lock);
    m_newest = PointerSample();
}

PointerSample DesktopPointer::latest() const
{
    QMutexLocker locker(&m_lock);
    return m_newest;
}
