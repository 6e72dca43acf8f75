/*
 * Plugs the process-wide virtual monitor in at the EDID's preferred size and maps its results onto
 * the driver's: Shown becomes Accepted, Unavailable becomes Missing, and Failed or TimedOut
 * becomes Refused, as does an EDID with no usable mode.
 */
#include "WaylandDisplayDriver.h"

#include "EdidMode.h"
#include "QsLog.h"
#include "VirtualMonitorStream.h"

DisplayDriver::Result WaylandDisplayDriver::plugIn(const QByteArray &edid)
{
    const EdidMode mode = EdidMode::preferred(edid);
    if (!mode.isValid()) {
        QLOG_WARN() << "Wayland display driver: the EDID holds no usable mode";
        return Result::Refused;
    }
    switch (VirtualMonitorStream::instance().plugIn(mode.pixels)) {
    case VirtualMonitorStream::Result::Shown:
        return Result::Accepted;
    case VirtualMonitorStream::Result::Unavailable:
        return Result::Missing;
    case VirtualMonitorStream::Result::Failed:
    case VirtualMonitorStream::Result::TimedOut:
        break;
    }
    return Result::Refused;
}

DisplayDriver::Result WaylandDisplayDriver::plugOut()
{
    VirtualMonitorStream &stream = VirtualMonitorStream::instance();
    // Missing only when nothing is plugged in and the session offers no mechanism; a monitor still
    // plugged in is plugged out even then.
    if (!stream.isPluggedIn() && VirtualMonitorStream::mechanism() == VirtualMonitorStream::Mechanism::None)
        return Result::Missing;
    stream.plugOut();
    return Result::Accepted;
}
