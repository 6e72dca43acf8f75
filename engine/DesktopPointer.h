#pragma once

#include "PointerState.h"

// Where the pointer is on a desktop that only its screen cast stream can
// tell (a Wayland session): the video worker puts each position the stream
// reports, the pointer worker takes the newest. Process-wide, any thread.
namespace DesktopPointer {

// position relative to the cast monitor's top-left; size: the monitor's.
void put(bool visible, const QPoint &position, const QSize &size);
// Nothing known any more (the stream has gone).
void clear();
// The newest sample; not valid before the first put or after a clear.
PointerSample latest();

} // namespace DesktopPointer
