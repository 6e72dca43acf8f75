#pragma once

#include "Monitors.h"
#include "PortalScreenCast.h"

#include <functional>
#include <memory>
#include <optional>

class InputInjector;
class TouchInjector;
class XcbConnection;

// The one place that picks how the receiver's input reaches the desktop: on
// X11 XTest, with touch through uinput or as the pointer
// (TouchInjector::create); on a Wayland session (displaySession()), where
// XTest would reach Xwayland's windows alone, the injectors of the cast's
// remote desktop session (PortalInputInjector, PortalTouchInjector), which
// exist only once the cast hands that session over. It holds the display
// connection XTest sends over and the monitors are read over, on either
// session. Create, use and delete it on one thread.
class InputBackend
{
public:
    enum class Kind { XTest, Portal };
    // Where the cast's remote desktop session shows up: empty until it is
    // there, and again once it has gone.
    using PortalSession = std::function<std::optional<PortalScreenCast::InputTarget>()>;

    static Kind choose();

    // portalSession: without it the portal backend never gets injectors.
    InputBackend(Kind kind, PortalSession portalSession);
    ~InputBackend();
    InputBackend(const InputBackend &) = delete;
    InputBackend &operator=(const InputBackend &) = delete;

    // True once the injectors are there: at once for XTest, for the portal
    // from the first call that finds its session.
    bool take();
    // True while input has to wait for the portal's session; what the
    // receiver sends meanwhile would act late, on the desktop's dialog.
    bool awaitsSession() const;
    // Null until take() has said true.
    InputInjector *input() const { return m_input.get(); }
    TouchInjector *touch() const { return m_touch.get(); }
    // The monitors the receiver's positions map onto, as the display reports
    // them now (Xwayland's on a Wayland session).
    Monitors monitors() const;

private:
    // Outlives the injectors, which send over it.
    std::unique_ptr<XcbConnection> m_display;
    PortalSession m_portalSession;
    std::unique_ptr<InputInjector> m_input;
    // May send through m_input, so it goes first.
    std::unique_ptr<TouchInjector> m_touch;
};
