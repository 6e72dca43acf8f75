/*
 * Serves the touch switch and screen geometry from a cache that refreshIfStale rereads once
 * RefreshMs has passed. The first call always reads, since the timer starts invalid.
 */
#include "InputSettingsCache.h"

#include "Monitors.h"
#include "Settings.h"

InputSettingsCache::InputSettingsCache(std::function<Monitors()> monitors)
    : m_monitors(std::move(monitors))
{
}

bool InputSettingsCache::touchEnabled()
{
    refreshIfStale();
    return m_touchEnabled;
}

const ScreenGeometry &InputSettingsCache::screen()
{
    refreshIfStale();
    return m_screen;
}

void InputSettingsCache::refreshIfStale()
{
    if (m_age.isValid() && m_age.elapsed() < RefreshMs)
        return;
    m_touchEnabled = getTouchEnable() != 0;
    m_screen = ScreenGeometry::of(m_monitors());
    m_age.start();
}
