#include "InputSettingsCache.h"

#include "Settings.h"

InputSettingsCache::InputSettingsCache(const XcbConnection &display)
    : m_display(display)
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
    m_screen = ScreenGeometry::current(m_display);
    m_age.start();
}
