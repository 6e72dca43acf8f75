/*
 * The backend's kind, told whether the shared-memory grabber has failed before, picks the grabber.
 * X11Shm gets desktop_dxgicapture and X11GetImage gets desktop_dccapture. Every portal or
 * virtual-monitor kind gets a stream grabber fed from the backend's stream source.
 */
#include "ScreenGrabberFactory.h"

#include "CaptureBackend.h"
#include "ScreenTopology.h"
#include "desktop_dccapture.h"
#include "desktop_dxgicapture.h"
#include "desktop_streamcapture.h"

std::unique_ptr<IScreenGrabber> makeScreenGrabber(CaptureBackend &backend, WindowHandle window)
{
    switch (backend.kind(dxgiFailed())) {
    case CaptureBackendKind::X11Shm:
        return std::make_unique<desktop_dxgicapture>(window);
    case CaptureBackendKind::X11GetImage:
        return std::make_unique<desktop_dccapture>(window);
    case CaptureBackendKind::PortalMonitor:
    case CaptureBackendKind::PortalWindow:
    case CaptureBackendKind::PortalSecondMonitor:
    case CaptureBackendKind::VirtualMonitor:
        break;
    }
    return std::make_unique<desktop_streamcapture>(backend.streamSource());
}

void grabberHasNoSize(IScreenGrabber &grabber)
{
    // Only the shared-memory grabber trips the latch; a size failure of any other grabber changes
    // nothing.
    if (dynamic_cast<desktop_dxgicapture *>(&grabber))
        setDxgiFailed();
}
