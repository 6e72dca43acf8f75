#pragma once

#include "PortalInputCalls.h"
#include "TouchInjector.h"

#include <array>
#include <memory>

// Touch input into a Wayland session through the remote desktop portal's
// touchscreen device (NotifyTouchDown/Motion/Up, slot = contact id), in
// root coordinates like PortalInputInjector. Drops what TouchInjector says
// the real backends drop. Use on one thread at a time.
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

    // For the engine on a Wayland session: the portal's touchscreen when the
    // session has one, else the first contact as the pointer through
    // pointer (a PortalInputInjector of the same session, say), which must
    // outlive the result.
    static std::unique_ptr<TouchInjector> create(const PortalScreenCast::InputTarget &target,
                                                 InputInjector &pointer);

private:
    PortalInputCalls m_calls;
    std::array<bool, MaxContacts> m_down{};
};
