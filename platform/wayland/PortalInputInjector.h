#pragma once

#include "InputInjector.h"
#include "PortalInputCalls.h"

#include <QSet>

// Pointer and keyboard input into a Wayland session through the remote
// desktop portal session of a PortalScreenCast (startRemoteDesktop):
// absolute motion on the session's stream (root coordinates are the
// stream's for the primary monitor, clamped into it), buttons as evdev
// codes, the wheel steps as discrete axis steps and keys as keysyms, which
// the compositor maps onto its own keymap (mutter drops a keysym its keymap
// lacks; setKey and typeKeysym cannot see that and say true). Nothing
// waits for the portal's answers: the calls go out in order from a thread
// of PortalInputCalls. Use on one thread at a time (the engine's control
// thread, say); the PortalScreenCast that started the session may live on
// another and should outlive the use (input into a closed session is
// dropped by the portal). A warm-up goes out first: mutter 43 lost a
// session's first input and what came soon after it.
class PortalInputInjector : public InputInjector
{
public:
    explicit PortalInputInjector(const PortalScreenCast::InputTarget &target);
    ~PortalInputInjector() override;
    PortalInputInjector(const PortalInputInjector &) = delete;
    PortalInputInjector &operator=(const PortalInputInjector &) = delete;

    // False when the session has neither a pointer nor a keyboard device
    // (the user left remote interaction off); each call needs its device.
    bool isValid() const override;
    void movePointer(const QPoint &root) override;
    void setButton(int button, bool down) override;
    bool setKey(quint32 keysym, bool down) override;
    bool typeKeysym(quint32 keysym) override;
    void releaseAll() override;

    // How long the receiver's first input waits behind the session's warm-up.
    static constexpr int WarmUpMs = 300;
    // For tests: the calls the queue refused because the desktop fell behind.
    quint64 dropped() const { return m_calls.dropped(); }

    // evdev codes of linux/input-event-codes.h.
    static constexpr int BtnLeft = 272;
    static constexpr int BtnRight = 273;
    static constexpr int BtnMiddle = 274;

private:
    // False for a press the portal's queue refused (it falls behind).
    bool sendButton(int button, bool down);
    bool sendKey(quint32 keysym, bool down);

    PortalInputCalls m_calls;
    // What the desktop holds: the presses the queue took, not yet released.
    QSet<int> m_buttonsDown;
    QSet<quint32> m_keysDown;
};
