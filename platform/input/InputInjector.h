#pragma once

#include <QPoint>
#include <QtGlobal>

// Synthetic pointer and keyboard input into the local display. Everything
// pressed through it is tracked, so that it can all be let go at once.
class InputInjector
{
public:
    virtual ~InputInjector() = default;

    // False when the display takes no synthetic input.
    virtual bool isValid() const = 0;

    // Moves the pointer to a position in root-window coordinates.
    virtual void movePointer(const QPoint &root) = 0;
    // Presses or releases a button (1 left, 2 middle, 3 right, 4 and 5 the
    // wheel steps). Releasing a button that is not held does nothing.
    virtual void setButton(int button, bool down) = 0;
    // Presses or releases the key that produces the keysym; false when no key
    // can be made to produce it, in which case nothing is sent.
    virtual bool setKey(quint32 keysym, bool down) = 0;
    // Types the character of the keysym (press and release) whatever the
    // state of the modifiers; false when it cannot be typed.
    virtual bool typeKeysym(quint32 keysym) = 0;
    // Releases every button and key still held through this injector.
    virtual void releaseAll() = 0;
};
