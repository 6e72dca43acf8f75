#pragma once

#include "PortalInputCalls.h"
#include "TouchInjector.h"

#include <array>
#include <memory>

// Touch input into a Wayland session through the remote desktop portal's
// touchscreen device (NotifyTouchDown/Motion/Up, slot = contact id), in
// root coordinates like PortalInputInjector. Drops what TouchInjector says
// the real backends drop. Use on one thread at a time.
//
// GNOME 43 (mutter 43.8) as measured: the touches reach the window under
// them (wl_touch down, motion, up at the right places, both slots), but
// mutter sends no wl_touch.frame, so a Qt 5 client sees one merged touch
// event when the last finger lifts, not the gesture; and the session's
// first touch reaches no window at all (mutter adds the touchscreen to the
// seat only then). Hence create() emulates touch with the pointer unless
// asked for the touchscreen.
class PortalTouchInjector : public TouchInjector
{
public:
    explicit PortalTouchInjector(const PortalScreenCast::InputTarget &target);
    ~PortalTouchInjector() override;
    PortalTouchInjector(const PortalTouchInjector &) = delete;
    PortalTouchInjector &operator=(const PortalTouchInjector &) = delete;

    // False without a touchscreen device in the session.
    bool isValid() const { return m_calls.has(PortalScreenCast::Touchscreen); }

    void inject(const QVector<TouchContact> &frame) override;
    void releaseAll() override;

    enum class Kind {
        Pointer,     // the first contact as the pointer (PointerTouchInjector)
        Touchscreen, // the portal's touchscreen when the session has one, else Pointer
    };
    // For the engine on a Wayland session. pointer (the PortalInputInjector
    // of the same session, say) must outlive the result. Pointer is what
    // works on GNOME 43 (see above).
    static std::unique_ptr<TouchInjector> create(const PortalScreenCast::InputTarget &target,
                                                 InputInjector &pointer, Kind kind = Kind::Pointer);

private:
    PortalInputCalls m_calls;
    std::array<bool, MaxContacts> m_down{};
};
