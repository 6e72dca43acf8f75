#pragma once

#include "Monitors.h"
#include "ScreenSource.h"
#include "XcbConnection.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>

#include <xcb/xfixes.h>

class ShmSegment;

// Captures one monitor of the local X display through MIT-SHM, with the
// pointer drawn in from XFixes. A capture waits for the screen to change
// (DAMAGE), so a still screen ends in a time-out instead of a copy. Owns its
// connection: create, use and delete it on one thread.
class ShmGrabber : public ScreenSource
{
public:
    enum class Status { Ok = 0, Timeout = 1, Error = 2 };

    // How long getFrame waits for a change.
    static constexpr int WaitMs = 200;

    explicit ShmGrabber(MonitorChoice output);
    ~ShmGrabber() override;
    ShmGrabber(const ShmGrabber &) = delete;
    ShmGrabber &operator=(const ShmGrabber &) = delete;

    // True when $DISPLAY is a server that attaches a shared segment of ours
    // and reports damage: not so for a remote display or one without MIT-SHM.
    static bool isAvailable();

    // The chosen monitor in root coordinates; an empty rectangle when there
    // is no such monitor. Initialises on first use.
    Status outputRect(QRect *rect);
    // Takes the area (root coordinates) into the shared segment itself, the
    // pointer blended in: rows of area width x 4 bytes, B, G, R and a fourth
    // byte the server leaves undefined. The first call after construction
    // takes it at once; later calls wait up to WaitMs for the area or the
    // pointer to change. The picture stays in pixels() until the next call,
    // so a time-out leaves the previous one there.
    Status grab(const QRect &area);
    // grab of the chosen monitor as it is now: the measure fails, or finds
    // no such monitor, as an Error.
    CaptureStatus grab() override;
    // The last picture grab took, null when there is none; and its size.
    const unsigned char *pixels() const override;
    QSize pixelsSize() const override { return m_pixelsSize; }
    // The monitor as the last grab() measured it.
    QSize size() const override { return m_areaSize; }
    // grab, then a copy into dest with the fourth byte set opaque (BGRA).
    Status getFrame(unsigned char *dest, const QRect &area);
    void setDrawCursor(bool draw) override { m_drawCursor = draw; }

private:
    bool initialize();
    Status waitForChange(const QRect &area);
    bool damageTouches(const QRect &area);
    bool pointerMoved(const QRect &area);
    bool ensureSegment(size_t bytes);

    XcbConnection m_connection;
    std::unique_ptr<ShmSegment> m_segment;
    MonitorChoice m_output;
    xcb_window_t m_root = 0;
    uint32_t m_damage = 0;
    xcb_xfixes_region_t m_parts = 0;
    uint8_t m_damageEvent = 0;
    uint8_t m_xfixesEvent = 0;
    bool m_initialized = false;
    bool m_changePending = true;
    QPoint m_lastPointer{-1, -1};
    QSize m_pixelsSize;
    QSize m_areaSize;
    bool m_drawCursor = true;
};
