#pragma once

#include "ShmSegment.h"
#include "XcbConnection.h"

#include <QRect>

#include <cstdint>
#include <memory>

// A shared-memory picture of one area that is put onto the root window.
class ShmCanvas
{
public:
    ShmCanvas(const XcbConnection &connection, const QRect &area);
    ~ShmCanvas();
    ShmCanvas(const ShmCanvas &) = delete;
    ShmCanvas &operator=(const ShmCanvas &) = delete;

    bool isValid() const { return m_segment && m_segment->isValid(); }
    // 0x00RRGGBB pixels, area width x height, rows top-down.
    uint32_t *pixels() const { return reinterpret_cast<uint32_t *>(m_segment->data()); }
    // Puts the picture on screen and waits until the server has read it.
    bool show();

private:
    const XcbConnection &m_connection;
    QRect m_area;
    std::unique_ptr<ShmSegment> m_segment;
    xcb_gcontext_t m_gc = 0;
};
