#pragma once

#include "PortalInputCalls.h"
#include "TouchContactFilter.h"
#include "TouchInjector.h"

#include <memory>

// Touch input into a Wayland session through the remote desktop portal's
// touchscreen device (NotifyTouchDown/Motion/Up, slot = contact id), in
// root coordinates like PortalInputInjector. Drops what TouchInjector says
// the real backends drop. Use on one thread at a time.
//
// GNOME 43 (mutter 43.8) as measured: the touches reach the window under
// them (both contacts, at the right places), except the session's first
// touch, which reaches no window (mutter adds the touchscreen to the seat
// only with it, and the window learns of the touchscreen after); steps
// sent close together may come in one touch frame, which a client sees as
// one step.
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
        Touchscreen, // the portal's touchscreen when the session has one, else Pointer
        Pointer,     // the first contact as the pointer (PointerTouchInjector)
    };
    // For the engine on a Wayland session. pointer (the PortalInputInjector
    // of the same session, say) must outlive the result.
    static std::unique_ptr<TouchInjector> create(const PortalScreenCast::InputTarget &target,
                                                 InputInjector &pointer, Kind kind = Kind::Touchscreen);

private:
    PortalInputCalls m_calls;
    TouchContactFilter m_contacts;
};
