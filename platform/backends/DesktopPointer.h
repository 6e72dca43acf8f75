#pragma once

#include "PointerState.h"

#include <QMutex>

// Where the pointer is on a desktop that only its screen cast stream can
// tell (a Wayland session): the stream's thread puts each position the
// stream reports, the pointer worker takes the newest. One per session
// connection, so that a stream still ending cannot tell the next
// connection's pointer; any thread.
class DesktopPointer
{
public:
    // position relative to the cast monitor's top-left; size: the monitor's.
    void put(bool visible, const QPoint &position, const QSize &size);
    // Nothing known any more (the stream has gone).
    void clear();
    // The newest sample; not valid before the first put or after a clear.
    PointerSample latest() const;

private:
    mutable QMutex m_lock;
    PointerSample m_newest;
};
