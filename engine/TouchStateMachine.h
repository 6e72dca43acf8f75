#pragma once

#include "TouchInjector.h"

#include <array>
#include <initializer_list>

// The receiver's two-finger touch actions turned into contact frames.
// Action codes: 0 first finger down, 1 first up, 2 second down, 3 both up,
// 4 first moves, 5 second moves.
class TouchStateMachine
{
public:
    explicit TouchStateMachine(TouchInjector &injector);

    // point: the contact's position in root coordinates.
    void handle(int action, const QPoint &point);

    static constexpr int AreaRadius = 2;

private:
    void place(TouchContact &contact, const QPoint &point);
    void send(std::initializer_list<int> ids);

    TouchInjector &m_injector;
    std::array<TouchContact, TouchInjector::MaxContacts> m_contacts;
    bool m_secondContact = false;
};
