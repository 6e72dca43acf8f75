#pragma once

#include "Monitors.h"
#include "WindowHandle.h"

#include <QSize>

class XcbConnection;

// The X display as the calling thread sees it, for questions asked on every
// frame: one connection per thread instead of connecting each time, a broken
// one replaced when the next ThreadDisplay is made. Use it on the thread
// that made it, and let it go before that thread makes the next.
class ThreadDisplay
{
public:
    ThreadDisplay();

    bool isValid() const;
    Monitors monitors() const;
    // The root window: the whole desktop.
    bool isDesktop(WindowHandle window) const;
    // 0 x 0 when the window is gone.
    QSize windowSize(WindowHandle window) const;
    bool isViewable(WindowHandle window) const;

private:
    const XcbConnection &m_connection;
};
