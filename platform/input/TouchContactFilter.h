#pragma once

#include "TouchInjector.h"

#include <array>

// Which of the receiver's contacts are down, and whether a contact's phase
// follows from that: a down for a contact that is up, a move or a lift for
// one that is down, an id below MaxContacts. The receiver's frames are not
// trusted to keep that order; the touch backends refuse what breaks it, as
// the system's touch injection does.
class TouchContactFilter
{
public:
    bool accepts(const TouchContact &contact) const;
    void setDown(int id, bool down) { m_down[size_t(id)] = down; }
    bool anyDown() const;
    // A lift of every contact still down, for the backend to inject.
    QVector<TouchContact> lifts() const;

private:
    std::array<bool, TouchInjector::MaxContacts> m_down{};
};
