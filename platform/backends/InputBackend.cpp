/*
 * Builds the receiver's input injectors. On X11 the XTest ones are made at construction; for the
 * portal they are made when take() first finds the remote desktop session. An XCB connection is
 * opened for either kind and serves monitors().
 */
#include "InputBackend.h"

#include "DisplaySession.h"
#include "PortalInputInjector.h"
#include "PortalTouchInjector.h"
#include "QsLog.h"
#include "TouchInjector.h"
#include "XTestInputInjector.h"
#include "XcbConnection.h"

InputBackend::Kind InputBackend::choose()
{
    return displaySession() == DisplaySession::Wayland ? Kind::Portal : Kind::XTest;
}

InputBackend::InputBackend(Kind kind, PortalSession portalSession)
    : m_display(std::make_unique<XcbConnection>())
{
    // No injector yet: m_input stays null until take() finds the session.
    if (kind == Kind::Portal) {
        m_portalSession = std::move(portalSession);
        return;
    }
    auto input = std::make_unique<XTestInputInjector>(*m_display);
    // An invalid injector is still kept, so take() returns true and input is dropped.
    if (!input->isValid())
        QLOG_WARN() << "No input injection on this display: receiver input is dropped";
    const xcb_screen_t *screen = m_display->screen();
    // Without a screen, TouchInjector::create gets an empty size.
    const QSize rootSize = screen ? QSize(screen->width_in_pixels, screen->height_in_pixels) : QSize();
    m_touch = TouchInjector::create(*input, rootSize);
    m_input = std::move(input);
}

InputBackend::~InputBackend() = default;

Monitors InputBackend::monitors() const
{
    return Monitors(*m_display);
}

bool InputBackend::take()
{
    // Once injectors exist, the session is not looked up again.
    if (m_input)
        return true;
    // With no lookup function this is always empty, so take() stays false and awaitsSession() too.
    const std::optional<PortalScreenCast::InputTarget> target
        = m_portalSession ? m_portalSession() : std::nullopt;
    if (!target)
        return false;
    auto input = std::make_unique<PortalInputInjector>(*target);
    m_touch = PortalTouchInjector::create(*target, *input);
    m_input = std::move(input);
    QLOG_INFO() << "Receiver input goes through the desktop's remote desktop session";
    return true;
}

bool InputBackend::awaitsSession() const
{
    // False for XTest, whose m_input is set; true for the portal kind with a lookup until take()
    // succeeds.
    return !m_input && m_portalSession;
}
