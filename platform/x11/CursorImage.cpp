/*
 * Reads the pointer's image through XFixes and blends it into frames. initialize negotiates the
 * extension, request sends the query and the constructor waits for its reply, so other work can go
 * between the two. paint then draws the reply, if any, clipped into a B, G, R frame.
 */
#include "CursorImage.h"

#include <algorithm>

bool CursorImage::initialize(xcb_connection_t *c)
{
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return false;
    auto version = xcbReply(xcb_xfixes_query_version_reply, c, xcb_xfixes_query_version(c, 4, 0));
    // Asks for 4.0; the server answers with the version it speaks, and anything from 2 on is
    // taken.
    return version && version->major_version >= 2;
}

xcb_xfixes_get_cursor_image_cookie_t CursorImage::request(xcb_connection_t *c)
{
    return xcb_xfixes_get_cursor_image(c);
}

CursorImage::CursorImage(xcb_connection_t *c, xcb_xfixes_get_cursor_image_cookie_t cookie)
    : m_reply(xcbReply(xcb_xfixes_get_cursor_image_reply, c, cookie))
{
}

void CursorImage::paint(uchar *frame, const QSize &frameSize, const QPoint &topLeft) const
{
    if (!m_reply)
        return;
    const quint32 *image = xcb_xfixes_get_cursor_image_cursor_image(m_reply.get());
    const int w = m_reply->width;
    const int h = m_reply->height;
    const int x0 = std::max(0, topLeft.x());
    const int y0 = std::max(0, topLeft.y());
    const int x1 = std::min(frameSize.width(), topLeft.x() + w);
    const int y1 = std::min(frameSize.height(), topLeft.y() + h);
    auto *pixels = reinterpret_cast<quint32 *>(frame);
    for (int y = y0; y < y1; ++y) {
        // src is offset so that src[x], x a frame column, reads image column x - topLeft.x(): with
        // topLeft (-3, 10), frame row 12 reads image row 2, and frame column 0 reads image column
        // 3.
        const quint32 *src = image + (y - topLeft.y()) * w - topLeft.x();
        quint32 *dst = pixels + y * frameSize.width();
        for (int x = x0; x < x1; ++x) {
            const quint32 s = src[x];
            const quint32 inverse = 255 - (s >> 24);
            // A fully transparent source pixel (alpha 0) leaves the frame as it is.
            if (inverse == 255)
                continue;
            const quint32 d = dst[x];
            // Premultiplied source over an opaque frame, per channel.
            const quint32 rb = (((d & 0xFF00FF) * inverse + 0x800080) >> 8) & 0xFF00FF;
            const quint32 g = (((d & 0x00FF00) * inverse + 0x008000) >> 8) & 0x00FF00;
            dst[x] = 0xFF000000 | ((s & 0xFFFFFF) + rb + g);
        }
    }
}
