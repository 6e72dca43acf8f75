/*
 * Answers the capture chooser from the live desktop. Each call asks again, apart from the
 * shared-memory probe, which is remembered once it succeeds.
 */
#include "DesktopCaptureFacts.h"

#include "ShmGrabber.h"
#include "ThreadDisplay.h"
#include "VirtualMonitorStream.h"

#include <atomic>

namespace {
// Shared by every instance and thread and only ever set to true, so a failed probe is tried again.
std::atomic<bool> shmSeen{false};
} // namespace

DisplaySession DesktopCaptureFacts::session() const
{
    return displaySession();
}

bool DesktopCaptureFacts::virtualMonitorShown() const
{
    return VirtualMonitorStream::instance().isPluggedIn();
}

bool DesktopCaptureFacts::multipleMonitors() const
{
    return ThreadDisplay().monitors().count() > 1;
}

X11DisplayCheck DesktopCaptureFacts::x11Check() const
{
    return X11DisplayCheck::run();
}

bool DesktopCaptureFacts::shmAvailable() const
{
    if (shmSeen)
        return true;
    if (!ShmGrabber::isAvailable())
        return false;
    shmSeen = true;
    return true;
}
