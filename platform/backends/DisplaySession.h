#pragma once

// What kind of desktop session the client runs in, decided once per process:
// an X11 session (capture and input through the X server) or a Wayland one
// (capture, input and the virtual monitor through the desktop portal and
// PipeWire; an X server there is Xwayland, which sees only its own windows).
// CASTWELL_SESSION ("x11" or "wayland") overrides what the environment says.
enum class DisplaySession { X11, Wayland };

DisplaySession displaySession();

// The same decision from the values given, for tests.
DisplaySession displaySessionFor(const char *overrideValue, const char *sessionType, const char *waylandDisplay);
