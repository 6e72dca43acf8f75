#include "PortalInputInjector.h"

namespace {

const QString Motion = QStringLiteral("NotifyPointerMotionAbsolute");
const QString RelativeMotion = QStringLiteral("NotifyPointerMotion");
const QString Button = QStringLiteral("NotifyPointerButton");
const QString AxisDiscrete = QStringLiteral("NotifyPointerAxisDiscrete");
const QString Keysym = QStringLiteral("NotifyKeyboardKeysym");
const uint Released = 0;
const uint Pressed = 1;
const uint VerticalScroll = 0;
const quint32 ShiftL = 0xffe1;
// Queued moves of the pointer that have not gone out yet are replaced by a newer one.
const int MotionKey = 1;
// What pairs a press with its release in the queue: buttons apart from keysyms.
const quint64 ButtonKeys = quint64(1) << 32;

int evdevButton(int button)
{
    switch (button) {
    case 1:
        return PortalInputInjector::BtnLeft;
    case 2:
        return PortalInputInjector::BtnMiddle;
    case 3:
        return PortalInputInjector::BtnRight;
    default:
        return 0;
    }
}

} // namespace

PortalInputInjector::PortalInputInjector(const PortalScreenCast::InputTarget &target)
    : m_calls(target)
{
    // mutter 43 lets the first input of a remote desktop session's devices
    // reach no window, and what follows within about 150 ms neither (the
    // first nine keys of a burst typed at once after the grant): a tap of
    // Shift and a pointer motion by nothing go first, and the receiver's
    // input only WarmUpMs after them.
    if (m_calls.has(PortalScreenCast::Keyboard) && sendKey(ShiftL, true))
        sendKey(ShiftL, false);
    if (m_calls.has(PortalScreenCast::Pointer))
        m_calls.send(RelativeMotion, {0.0, 0.0});
    if (isValid())
        m_calls.pause(WarmUpMs);
}

PortalInputInjector::~PortalInputInjector()
{
    releaseAll();
}

bool PortalInputInjector::isValid() const
{
    return m_calls.has(PortalScreenCast::Pointer) || m_calls.has(PortalScreenCast::Keyboard);
}

void PortalInputInjector::movePointer(const QPoint &root)
{
    if (!m_calls.has(PortalScreenCast::Pointer))
        return;
    const QPointF at = m_calls.streamPoint(root);
    m_calls.send(Motion, {m_calls.target().stream.nodeId, at.x(), at.y()}, MotionKey);
}

bool PortalInputInjector::sendButton(int button, bool down)
{
    const QVariantList arguments{evdevButton(button), down ? Pressed : Released};
    if (down)
        return m_calls.press(Button, arguments, ButtonKeys + quint64(button));
    m_calls.release(Button, arguments, ButtonKeys + quint64(button));
    return true;
}

void PortalInputInjector::setButton(int button, bool down)
{
    if (!m_calls.has(PortalScreenCast::Pointer) || button < 1 || button > 5)
        return;
    if (button >= 4) {
        // A wheel step: the press is the step (4 up, away from the user; 5 down).
        if (down)
            m_calls.send(AxisDiscrete, {VerticalScroll, button == 4 ? -1 : 1});
        return;
    }
    if (down == m_buttonsDown.contains(button))
        return;
    // A press the queue refused is not held, and its release goes nowhere.
    if (!sendButton(button, down))
        return;
    if (down)
        m_buttonsDown.insert(button);
    else
        m_buttonsDown.remove(button);
}

bool PortalInputInjector::sendKey(quint32 keysym, bool down)
{
    const QVariantList arguments{int(keysym), down ? Pressed : Released};
    if (down)
        return m_calls.press(Keysym, arguments, keysym);
    m_calls.release(Keysym, arguments, keysym);
    return true;
}

bool PortalInputInjector::setKey(quint32 keysym, bool down)
{
    if (!m_calls.has(PortalScreenCast::Keyboard) || keysym == 0)
        return false;
    if (down == m_keysDown.contains(keysym))
        return true;
    if (!sendKey(keysym, down))
        return true;
    if (down)
        m_keysDown.insert(keysym);
    else
        m_keysDown.remove(keysym);
    return true;
}

bool PortalInputInjector::typeKeysym(quint32 keysym)
{
    if (!m_calls.has(PortalScreenCast::Keyboard) || keysym == 0)
        return false;
    // A key held through setKey would get a release of its own here.
    if (m_keysDown.contains(keysym))
        return true;
    if (sendKey(keysym, true))
        sendKey(keysym, false);
    return true;
}

void PortalInputInjector::releaseAll()
{
    for (const quint32 keysym : qAsConst(m_keysDown))
        sendKey(keysym, false);
    m_keysDown.clear();
    for (const int button : qAsConst(m_buttonsDown))
        sendButton(button, false);
    m_buttonsDown.clear();
}
