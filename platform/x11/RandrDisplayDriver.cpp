#include "RandrDisplayDriver.h"

#include "EdidMode.h"
#include "QsLog.h"

#include <algorithm>

namespace {

const QString DeviceName = QString::fromLatin1(VirtualDisplayDeviceName);

bool holdsDevice(const QVector<RandrMonitor> &monitors)
{
    return std::any_of(monitors.cbegin(), monitors.cend(), [](const RandrMonitor &m) { return m.name == DeviceName; });
}

} // namespace

RandrDisplayDriver::RandrDisplayDriver(std::unique_ptr<RandrScreen> screen)
    : m_screen(std::move(screen))
{
}

DisplayDriver::Result RandrDisplayDriver::plugIn(const QByteArray &edid)
{
    const EdidMode mode = EdidMode::preferred(edid);
    if (!mode.isValid()) {
        QLOG_WARN() << "RandR display driver: the EDID holds no usable mode";
        return Result::Refused;
    }
    const QVector<RandrMonitor> monitors = m_screen->monitors();
    if (holdsDevice(monitors))
        return Result::Accepted;

    // Right of everything shown now, level with the primary monitor.
    int left = 0;
    int top = 0;
    for (const RandrMonitor &m : monitors) {
        left = std::max(left, m.geometry.x() + m.geometry.width());
        if (m.primary)
            top = m.geometry.y();
    }
    const QRect place(left, top, mode.pixels.width(), mode.pixels.height());
    const ScreenSize former = m_screen->size();
    const QSize needed = former.pixels.expandedTo(QSize(place.x() + place.width(), place.y() + place.height()));
    const QSize maximum = m_screen->maximumSize();
    if (needed.width() > maximum.width() || needed.height() > maximum.height()) {
        QLOG_WARN() << "RandR display driver: the screen cannot grow to" << needed.width() << "x" << needed.height()
                    << ", maximum" << maximum.width() << "x" << maximum.height();
        return Result::NotInjected;
    }

    // A former size still kept is the older one, from before an earlier plug-in.
    const bool keepsFormer = m_screen->hasFormerSize();
    if (!keepsFormer && !m_screen->setFormerSize(former))
        return Result::Refused;
    const bool grow = needed != former.pixels;
    if (grow && !m_screen->resize(m_screen->sizeFor(needed))) {
        QLOG_WARN() << "RandR display driver: the server refused the screen size";
    } else if (m_screen->setMonitor({DeviceName, place, mode.millimetres, false, false, {}})) {
        if (!m_screen->spanPrimaryOutput(needed))
            QLOG_DEBUG() << "RandR display driver: the pointer stays on the primary output's area";
        return Result::Accepted;
    } else {
        QLOG_WARN() << "RandR display driver: the server refused the monitor";
        if (grow)
            m_screen->resize(former);
    }
    if (!keepsFormer)
        m_screen->clearFormerSize();
    // A server that will not take the size or the monitor is one whose screen
    // cannot grow, however large it says it may become.
    return Result::NotInjected;
}

DisplayDriver::Result RandrDisplayDriver::plugOut()
{
    if (!holdsDevice(m_screen->monitors()))
        return Result::Accepted;
    if (!m_screen->deleteMonitor(DeviceName))
        return Result::Refused;
    // The CRTC must be back to its own size before the screen can shrink.
    if (!m_screen->unspanPrimaryOutput())
        QLOG_WARN() << "RandR display driver: the primary output's mode could not be put back";
    return Result::Accepted;
}
