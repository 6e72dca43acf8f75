#pragma once

#include "XcbReply.h"

#include <QPoint>
#include <QSize>
#include <QtGlobal>

#include <xcb/xfixes.h>

// The pointer's image and position as XFixes reports them: premultiplied
// ARGB pixels, the position being that of the hotspot in root coordinates.
class CursorImage
{
public:
    // Negotiates XFixes on the connection; false when the server lacks it.
    static bool initialize(xcb_connection_t *c);
    static xcb_xfixes_get_cursor_image_cookie_t request(xcb_connection_t *c);
    CursorImage(xcb_connection_t *c, xcb_xfixes_get_cursor_image_cookie_t cookie);

    bool isValid() const { return bool(m_reply); }
    QPoint position() const { return QPoint(m_reply->x, m_reply->y); }
    QPoint hotspot() const { return QPoint(m_reply->xhot, m_reply->yhot); }
    QSize size() const { return QSize(m_reply->width, m_reply->height); }

    // Blends the image, its top-left corner at topLeft, into a frame of B, G,
    // R and a fourth byte that is not read (painted pixels come out opaque),
    // clipped to the frame.
    void paint(uchar *frame, const QSize &frameSize, const QPoint &topLeft) const;

private:
    XcbReply<xcb_xfixes_get_cursor_image_reply_t> m_reply;
};
