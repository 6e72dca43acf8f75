/*
 * Turns frames of touch contacts into the remote desktop portal's touch calls through
 * PortalInputCalls. TouchContactFilter decides which contacts pass and remembers which are down.
 * create picks this injector or falls back to a pointer one.
 */
#include "PortalTouchInjector.h"

#include "PointerTouchInjector.h"
#include "QsLog.h"

namespace {

const QString TouchDown = QStringLiteral("NotifyTouchDown");
const QString TouchMotion = QStringLiteral("NotifyTouchMotion");
const QString TouchUp = QStringLiteral("NotifyTouchUp");
// Coalescing keys of the contacts' moves (the pointer's is 1).
const int MotionKey = 100;

} // namespace

PortalTouchInjector::PortalTouchInjector(const PortalScreenCast::InputTarget &target)
    : m_calls(target)
{
}

PortalTouchInjector::~PortalTouchInjector()
{
    // Lifts every contact still down, so none stays pressed in the session once the injector goes.
    releaseAll();
}

void PortalTouchInjector::inject(const QVector<TouchContact> &frame)
{
    if (!isValid())
        return;
    for (const TouchContact &contact : frame) {
        if (!m_contacts.accepts(contact))
            continue;
        // The contact id serves as the portal's slot and as the key of its down and its lift.
        const uint slot = uint(contact.id);
        if (contact.phase == TouchContact::Up) {
            m_calls.release(TouchUp, {slot}, slot);
            m_contacts.setDown(contact.id, false);
            continue;
        }
        const QPointF at = m_calls.streamPoint(contact.position);
        const QVariantList arguments{m_calls.target().stream.nodeId, slot, at.x(), at.y()};
        if (contact.phase == TouchContact::Down)
            // A down the queue refused leaves the contact up: its moves and lift go nowhere.
            m_contacts.setDown(contact.id, m_calls.press(TouchDown, arguments, slot));
        else
            m_calls.send(TouchMotion, arguments, MotionKey + contact.id);
    }
}

void PortalTouchInjector::releaseAll()
{
    // A frame of lifts for the contacts still down. It goes through inject, so the filter records
    // each of them as up.
    inject(m_contacts.lifts());
}

std::unique_ptr<TouchInjector> PortalTouchInjector::create(const PortalScreenCast::InputTarget &target,
                                                           InputInjector &pointer, Kind kind)
{
    if (kind == Kind::Touchscreen) {
        auto touch = std::make_unique<PortalTouchInjector>(target);
        // Without a touchscreen granted in the session, touch goes to the pointer instead.
        if (touch->isValid())
            return touch;
        QLOG_DEBUG() << "Touch input goes to the pointer: the remote desktop session has no touchscreen";
    }
    return std::make_unique<PointerTouchInjector>(pointer);
}
