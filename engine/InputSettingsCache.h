#pragma once

#include "ScreenGeometry.h"

#include <QElapsedTimer>

#include <functional>

class Monitors;

// What the control worker needs for every message, the touch switch and the
// screen positions map to, read anew at most every RefreshMs: reading it per
// message (a settings file and X round trips) made a stream of messages
// drain at a few thousand a second. One thread.
class InputSettingsCache
{
public:
    static constexpr int RefreshMs = 200;

    // monitors: the display's monitors as they are now.
    explicit InputSettingsCache(std::function<Monitors()> monitors);

    // settings.ini /other/TouchEnable is not 0.
    bool touchEnabled();
    const ScreenGeometry &screen();

private:
    void refreshIfStale();

    std::function<Monitors()> m_monitors;
    QElapsedTimer m_age;
    bool m_touchEnabled = true;
    ScreenGeometry m_screen;
};
