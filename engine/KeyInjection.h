#pragma once

#include <QtGlobal>

class ControlMessage;
class InputInjector;

// The receiver's key presses (X11 keysyms) and typed characters (UTF-16
// code units, one per message).
class KeyInjection
{
public:
    explicit KeyInjection(InputInjector &input);

    void handleKey(const ControlMessage &message);
    void handleText(const ControlMessage &message);

    // The keysym of a character: Latin-1 keysyms equal the code point, the
    // others are the code point plus 0x1000000.
    static quint32 keysymForCharacter(uint codePoint);

private:
    InputInjector &m_input;
    // The first half of a character outside the basic plane, waiting for
    // the message with its second half.
    quint16 m_highSurrogate = 0;
};
