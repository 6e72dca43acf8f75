#pragma once

#include <QString>

// Keeps the display from blanking while held, through the desktop's screen
// saver service (org.freedesktop.ScreenSaver on the session bus). Without a
// session bus or such a service it does nothing. Use on one thread.
class PowerInhibit
{
public:
    PowerInhibit() = default;
    ~PowerInhibit();
    PowerInhibit(const PowerInhibit &) = delete;
    PowerInhibit &operator=(const PowerInhibit &) = delete;

    // true when the screen saver took the request (or already holds it).
    bool inhibit(const QString &reason);
    // Gives the request back; harmless when none is held.
    void release();
    bool isHeld() const { return m_held; }

private:
    QString m_path;
    uint m_cookie = 0;
    bool m_held = false;
};
