#pragma once

#include "TouchInjector.h"

// Emulates touch with the pointer: the first contact moves it and holds the
// left button while down; the second contact is not shown.
class PointerTouchInjector : public TouchInjector
{
public:
    explicit PointerTouchInjector(InputInjector &pointer);

    void inject(const QVector<TouchContact> &frame) override;
    void releaseAll() override;

private:
    InputInjector &m_pointer;
    bool m_down = false;
};
