#pragma once

#include "Monitors.h"
#include "ScreenSource.h"
#include "WindowHandle.h"
#include "XcbConnection.h"

#include <QRect>
#include <QSize>

#include <xcb/xcb.h>

#include <vector>

// Copies pixels over the X protocol (no shared memory, so it works on any
// display): a monitor's rectangle of the root window, or the whole of one
// window. The size is fixed at construction. Owns its connection: create,
// use and delete it on one thread.
class ImageGrabber : public ScreenSource
{
public:
    // target: the root window for the desktop (then desktopMonitor names the
    // monitor), or any other window.
    ImageGrabber(WindowHandle target, MonitorChoice desktopMonitor);
    ~ImageGrabber() override;
    ImageGrabber(const ImageGrabber &) = delete;
    ImageGrabber &operator=(const ImageGrabber &) = delete;

    bool isDesktop() const { return m_desktop; }
    // 0 x 0 when the target could not be measured.
    QSize size() const override { return m_area.size(); }

    // Copies one frame into dest (size().width() x 4 bytes a row, BGRA). The
    // pointer is drawn into desktop frames only, its image's top-left corner
    // at the pointer position. False when no frame could be taken.
    bool grab(unsigned char *dest, bool drawCursor);
    // The same into a picture of the grabber's own; a failure is an Error.
    CaptureStatus grab() override;
    const unsigned char *pixels() const override { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    QSize pixelsSize() const override { return m_pixels.empty() ? QSize() : size(); }
    void setDrawCursor(bool draw) override { m_drawCursor = draw; }

private:
    bool grabDesktop(unsigned char *dest, bool drawCursor);
    bool grabWindow(unsigned char *dest);
    bool copyImage(xcb_get_image_cookie_t cookie, unsigned char *dest);

    XcbConnection m_connection;
    WindowHandle m_target;
    bool m_desktop = false;
    bool m_hasCursor = false;
    QRect m_area; // root coordinates for the desktop, window coordinates otherwise
    xcb_pixmap_t m_pixmap = 0;
    xcb_gcontext_t m_gc = 0;
    std::vector<unsigned char> m_pixels;
    bool m_drawCursor = true;
};
