#pragma once

#include <QtGlobal>

// The non-character keys the receiver may send, as X11 keysyms, each with
// the keysym of the key it works as here. Most stand for themselves; a few
// keypad keys act as their main-keyboard twins.
struct KeysymEntry
{
    quint32 keysym;
    quint32 local;
};

class KeysymTable
{
public:
    static constexpr int Count = 88;

    // The local keysym for a received one; false when the key is not known.
    static bool lookup(quint32 keysym, quint32 *local);
};
