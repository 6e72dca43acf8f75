/*
 * Keeps one process-wide pointer sample behind a mutex; each put overwrites it, so only the newest
 * survives, and clear resets it to a default sample that is not valid.
 */
#include "DesktopPointer.h"

#include <QMutex>

namespace {
QMutex lock;
PointerSample newest;
} // namespace

namespace DesktopPointer {

void put(bool visible, const QPoint &position, const QSize &size)
{
    QMutexLocker locker(&lock);
    newest.valid = true;
    newest.visible = visible;
    newest.position = position;
    newest.primarySize = size;
}

void clear()
{
    QMutexLocker locker(&lock);
    newest = PointerSample();
}

PointerSample latest()
{
    QMutexLocker locker(&lock);
    return newest;
}

} // namespace DesktopPointer
