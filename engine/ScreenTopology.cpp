/*
 * Answers screen questions from the settings file, the calling thread's display connection and a
 * process-wide latch. Settings and monitors are read again on every call, while the latch, once
 * set, stays set for the process.
 */
#include "ScreenTopology.h"

#include "DesktopCaptureFacts.h"
#include "Settings.h"
#include "ThreadDisplay.h"

#include <QSettings>

#include <atomic>

namespace {

// Atomic so that any thread may read or set it without a lock.
std::atomic<bool> dxgiFailedLatch{false};

} // namespace

bool isExtendedScreenChosen()
{
    const QSettings settings(settingsFilePath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("extend_screen_enable"), QStringLiteral("0")).toInt() != 0;
}

bool isDxgiAvailable()
{
    return DesktopCaptureFacts().shmAvailable();
}

bool dxgiFailed()
{
    return dxgiFailedLatch;
}

void setDxgiFailed()
{
    dxgiFailedLatch = true;
}

bool isExtendedScreen()
{
    return isExtendedScreenChosen() && hasMultipleMonitors();
}

bool hasMultipleMonitors()
{
    return ThreadDisplay().monitors().count() > 1;
}

QSize captureSize(WindowHandle window)
{
    // Asked on every frame: over the thread's one connection.
    const ThreadDisplay display;
    if (!display.isValid())
        return QSize(0, 0);
    const Monitors monitors = display.monitors();
    // The extended choice outranks the window: with a second monitor, its size is returned
    // whatever window is asked about.
    if (isExtendedScreenChosen() && monitors.count() > 1)
        return monitors.firstNonPrimary()->geometry.size();
    if (display.isDesktop(window))
        return monitors.primary()->geometry.size();
    return display.windowSize(window);
}

bool isWindowShown(WindowHandle window)
{
    const ThreadDisplay display;
    if (!display.isValid())
        return false;
    return display.isDesktop(window) || display.isViewable(window);
}
