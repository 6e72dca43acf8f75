/*
 * Turns the receiver's action codes into contact frames for the TouchInjector, from a fixed array
 * where index 0 is the first finger and index 1 the second. m_secondContact records whether a
 * second finger is down; it decides which contacts an action sends and whether a first-finger move
 * is sent at once. Each frame copies the contacts as they stand, including the phase left by the
 * previous action.
 */
#include "TouchStateMachine.h"

TouchStateMachine::TouchStateMachine(TouchInjector &injector)
    : m_injector(injector)
{
    // Contact 1 keeps id 1 throughout; case 2 sets it again after resetting that contact.
    m_contacts[1].id = 1;
}

void TouchStateMachine::place(TouchContact &contact, const QPoint &point)
{
    contact.position = point;
    // A square of AreaRadius around the point: (100, 50) gives corners (98, 48) and (102, 52).
    contact.area = QRect(point - QPoint(AreaRadius, AreaRadius), point + QPoint(AreaRadius, AreaRadius));
}

void TouchStateMachine::send(std::initializer_list<int> ids)
{
    QVector<TouchContact> frame;
    for (int id : ids)
        frame.append(m_contacts[size_t(id)]);
    m_injector.inject(frame);
}

void TouchStateMachine::handle(int action, const QPoint &point)
{
    TouchContact &first = m_contacts[0];
    TouchContact &second = m_contacts[1];
    switch (action) {
    case 0:
        // A new first finger lifts whatever is still down.
        first.phase = TouchContact::Up;
        if (m_secondContact) {
            second.phase = TouchContact::Up;
            send({0, 1});
            m_secondContact = false;
        } else {
            send({0});
        }
        // The lift above goes out at the old position; Down and an immediate Update follow at the
        // new one.
        place(first, point);
        first.phase = TouchContact::Down;
        send({0});
        first.phase = TouchContact::Update;
        send({0});
        break;
    case 1:
        if (m_secondContact) {
            // With two fingers down this only leaves two-finger mode; no frame is sent.
            m_secondContact = false;
        } else {
            first.phase = TouchContact::Up;
            send({0});
        }
        break;
    case 2:
        // The second contact starts from its defaults each time, so no earlier phase or area is
        // carried over.
        second = TouchContact();
        second.id = 1;
        place(second, point);
        second.phase = TouchContact::Down;
        send({0, 1});
        m_secondContact = true;
        break;
    case 3:
        first.phase = TouchContact::Up;
        second.phase = TouchContact::Up;
        send({0, 1});
        break;
    case 4:
        // The position is stored even in two-finger mode, where it goes out with the next case 5
        // frame.
        first.position = point;
        if (!m_secondContact) {
            first.phase = TouchContact::Update;
            send({0});
        }
        break;
    case 5:
        second.position = point;
        first.phase = TouchContact::Update;
        second.phase = TouchContact::Update;
        send({0, 1});
        break;
    default:
        break;
    }
}
