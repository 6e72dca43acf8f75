#include "TouchContactFilter.h"

bool TouchContactFilter::accepts(const TouchContact &contact) const
{
    if (contact.id < 0 || contact.id >= TouchInjector::MaxContacts)
        return false;
    const bool down = m_down[size_t(contact.id)];
    return contact.phase == TouchContact::Down ? !down : down;
}

bool TouchContactFilter::anyDown() const
{
    for (bool down : m_down) {
        if (down)
            return true;
    }
    return false;
}

QVector<TouchContact> TouchContactFilter::lifts() const
{
    QVector<TouchContact> lifts;
    for (int id = 0; id < TouchInjector::MaxContacts; ++id) {
        if (!m_down[size_t(id)])
            continue;
        TouchContact lift;
        lift.id = id;
        lift.phase = TouchContact::Up;
        lifts.append(lift);
    }
    return lifts;
}
