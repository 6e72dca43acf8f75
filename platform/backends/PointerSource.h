#pragma once

#include "PointerState.h"

#include <memory>

class DesktopPointer;
class XcbConnection;

// The one place that picks where the pointer's position comes from: the X
// server (PointerState) on X11; on a Wayland session (displaySession()),
// where Xwayland sees the pointer only over its own windows, the cast
// stream's metadata (DesktopPointer). Create, use and delete it on one
// thread.
class PointerSource
{
public:
    enum class Kind { XServer, CastStream };

    static Kind choose();

    // stream: the connection's pointer the cast stream feeds; without it a
    // CastStream source knows no position.
    PointerSource(Kind kind, std::shared_ptr<const DesktopPointer> stream);
    ~PointerSource();
    PointerSource(const PointerSource &) = delete;
    PointerSource &operator=(const PointerSource &) = delete;

    PointerSample sample() const;

private:
    std::unique_ptr<XcbConnection> m_connection;
    // Queries over m_connection, so it goes first.
    std::unique_ptr<PointerState> m_xserver;
    std::shared_ptr<const DesktopPointer> m_stream;
};
