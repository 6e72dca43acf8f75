#include "PointerTouchInjector.h"

#include "InputInjector.h"

PointerTouchInjector::PointerTouchInjector(InputInjector &pointer)
    : m_pointer(pointer)
{
}

void PointerTouchInjector::inject(const QVector<TouchContact> &frame)
{
    for (const TouchContact &contact : frame) {
        if (contact.id != 0)
            continue;
        switch (contact.phase) {
        case TouchContact::Down:
            if (m_down)
                break;
            m_pointer.movePointer(contact.position);
            m_pointer.setButton(1, true);
            m_down = true;
            break;
        case TouchContact::Update:
            if (m_down)
                m_pointer.movePointer(contact.position);
            break;
        case TouchContact::Up:
            if (m_down)
                m_pointer.setButton(1, false);
            m_down = false;
            break;
        }
    }
}

void PointerTouchInjector::releaseAll()
{
    if (m_down)
        m_pointer.setButton(1, false);
    m_down = false;
}
