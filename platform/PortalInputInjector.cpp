#include "PortalInputInjector.h"

namespace {

const QString Motion = QStringLiteral("NotifyPointerMotionAbsolute");
const QString Button = QStringLiteral("NotifyPointerButton");
const QString AxisDiscrete = QStringLiteral("NotifyPointerAxisDiscrete");
const QString Keysym = QStringLiteral("NotifyKeyboardKeysym");
const uint Released = 0;
const uint Pressed = 1;
const uint VerticalScroll = 0;
const quint32 ShiftL = 0xffe1;
// Queued moves of the pointer that have not gone out yet are replaced by a newer one.
const int MotionKey = 1;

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
    // mutter 43 let the first key of a remote desktop session's keyboard
    // reach no window: a tap of Shift goes first, so the receiver's first
    // key is not the one lost.
    if (m_calls.has(PortalScreenCast::Keyboard)) {
        sendKey(ShiftL, true);
        sendKey(ShiftL, false);
    }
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

void PortalInputInjector::sendButton(int button, bool down)
{
    m_calls.send(Button, {evdevButton(button), down ? Pressed : Released});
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
    sendButton(button, down);
    if (down)
        m_buttonsDown.insert(button);
    else
        m_buttonsDown.remove(button);
}

void PortalInputInjector::sendKey(quint32 keysym, bool down)
{
    m_calls.send(Keysym, {int(keysym), down ? Pressed : Released});
}

bool PortalInputInjector::setKey(quint32 keysym, bool down)
{
    if (!m_calls.has(PortalScreenCast::Keyboard) || keysym == 0)
        return false;
    if (down == m_keysDown.contains(keysym))
        return true;
    sendKey(keysym, down);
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
    sendKey(keysym, true);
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
