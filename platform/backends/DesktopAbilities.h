#pragma once

// What the desktop lets the window offer, asked of the platform so that the
// window need not know the session it runs in or open a display itself.
namespace DesktopAbilities {

// Whether the extended screen can be offered: the display can take the
// virtual monitor (it speaks RandR 1.5, the version with monitors).
bool extendedScreen();

// Whether the desktop and other programs' windows are seen only through the
// desktop portal (a Wayland session keeps them to itself): the user picks a
// window in the desktop's own dialog when the cast starts, and a cast of the
// desktop needs no X display.
bool castsThroughPortal();

} // namespace DesktopAbilities
