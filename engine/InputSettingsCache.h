#pragma once

#include "ScreenGeometry.h"

#include <QElapsedTimer>

class XcbConnection;

// What the control worker needs for every message, the touch switch and the
// screen positions map to, read anew at most every RefreshMs: reading it per
// message (a settings file and X round trips) made a stream of messages
// drain at a few thousand a second. One thread.
class InputSettingsCache
{
public:
    static constexpr int RefreshMs = 200;

    explicit InputSettingsCache(const XcbConnection &display);

    // settings.ini /other/TouchEnable is not 0.
    bool touchEnabled();
    const ScreenGeometry &screen();

private:
    void refreshIfStale();

    const XcbConnection &m_display;
    QElapsedTimer m_age;
    bool m_touchEnabled = true;
    ScreenGeometry m_screen;
};
