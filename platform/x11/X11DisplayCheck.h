#pragma once

#include <QString>

// Whether the X display can show us the desktop: it opens, and it is not
// Xwayland, whose root window holds other programs' windows only as black.
struct X11DisplayCheck
{
    enum class Verdict { Usable, NoDisplay, Xwayland };

    Verdict verdict = Verdict::NoDisplay;
    // Why not, for the log; empty when usable.
    QString reason;

    // Opens $DISPLAY once to find out.
    static X11DisplayCheck run();
};
