#pragma once

#include <QPoint>
#include <QSize>

class XcbConnection;

// Where the pointer is relative to the primary monitor's top-left, whether
// it shows, and the primary monitor's size, read from the X server.
struct PointerSample
{
    bool valid = false; // false without a display
    bool visible = false;
    QPoint position;
    QSize primarySize;
};

class PointerState
{
public:
    // Queries over the caller's connection, which must outlive this object.
    explicit PointerState(const XcbConnection &connection);

    // The pointer counts as hidden when its image is fully transparent (how
    // programs hide it under X11).
    PointerSample sample() const;

private:
    const XcbConnection &m_connection;
    bool m_xfixes = false;
};
