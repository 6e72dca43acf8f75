#pragma once

#include <QString>

#include <atomic>
#include <memory>

class QThread;

// Keeps the display from blanking while held, through the desktop's screen
// saver service (org.freedesktop.ScreenSaver on the session bus). Without a
// session bus or such a service it does nothing. The request runs on a
// thread of its own, so a screen saver that is slow or never answers holds
// up neither the start nor the end of what it keeps awake. Use on one thread.
class PowerInhibit
{
public:
    PowerInhibit();
    ~PowerInhibit();
    PowerInhibit(const PowerInhibit &) = delete;
    PowerInhibit &operator=(const PowerInhibit &) = delete;

    // Asks for the display to be kept awake and returns at once; harmless
    // while a request is held or on its way.
    void inhibit(const QString &reason);
    // Gives the request back, within a wait step when it is still on its
    // way; a cookie that the screen saver grants only after this is given
    // back when it comes (while the application runs its events).
    void release();
    // The screen saver took the request.
    bool isHeld() const { return m_held.load(); }

private:
    void ask(const QString &reason);

    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_held{false};
    // Written by the request's thread before m_held; read after it ended.
    QString m_path;
    uint m_cookie = 0;
};
