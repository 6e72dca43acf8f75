/*
 * Acts as the user at the portal's dialogs. start brings up the compositor's own cast through
 * MutterSession and a PipeWireGrabber on its node; screen takes a picture from that grabber, and
 * DialogLocator's find functions read dialogs out of it. Each wait polls screen in a loop against
 * a QElapsedTimer, and clicks go through the mutter session. Where a picture may be stale, a nudge
 * makes the compositor send a fresh one. start must succeed before the other calls, since they go
 * through m_truth.
 */
#include "ShareDialogDriver.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

bool ShareDialogDriver::start(QString *why)
{
    if (!m_mutter.start(why))
        return false;
    // The grabber is made only once mutter's stream has reported its node.
    m_truth = std::make_unique<PipeWireGrabber>(UniqueFd(), m_mutter.nodeId());
    if (!m_truth->start(AppearMs)) {
        *why = QStringLiteral("the compositor's own screen cast did not start");
        return false;
    }
    return true;
}

QImage ShareDialogDriver::pictureOf(const PipeWireGrabber &grabber)
{
    // A null image until the grabber has received a picture.
    if (!grabber.pixels())
        return QImage();
    const QSize size = grabber.pixelsSize();
    // B, G, R, opaque in memory is Qt's 0xffRRGGBB.
    return QImage(grabber.pixels(), size.width(), size.height(), size.width() * 4, QImage::Format_RGB32).copy();
}

QImage ShareDialogDriver::screen()
{
    // Lets queued D-Bus signals and timers on this thread run while the loops poll.
    QCoreApplication::processEvents();
    m_truth->grab();
    return pictureOf(*m_truth);
}

std::optional<ShareDialog> ShareDialogDriver::waitForDialog(bool shareEnabled, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer nudge;
    nudge.start();
    while (clock.elapsed() < timeoutMs) {
        const std::optional<ShareDialog> dialog = findShareDialog(screen());
        // A dialog in the other Share state counts as not there yet: waiting for true returns only
        // once a row is chosen.
        if (dialog && dialog->shareEnabled == shareEnabled)
            return dialog;
        nudgeEverySecond(&nudge);
    }
    return std::nullopt;
}

// A dialog that has just appeared may not take clicks yet: click the row
// again until Share is enabled.
std::optional<ShareDialog> ShareDialogDriver::chooseMonitor(const ShareDialog &shown, int row)
{
    // The dialog's frame may be drawn before its list of monitors: wait for
    // the row.
    std::optional<ShareDialog> dialog = shown;
    QElapsedTimer rowWait;
    rowWait.start();
    // Row n needs n + 1 rows showing: row 0 waits for at least one.
    while (dialog && dialog->rows.size() <= row && rowWait.elapsed() < RowAppearMs)
        dialog = findShareDialog(screen());
    if (!dialog || dialog->rows.size() <= row)
        return std::nullopt;
    const QPoint at = dialog->rows.at(row);
    // Up to five clicks, each given 2 s for Share to turn blue, so about 10 s at most besides the
    // clicks.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        if (!m_mutter.click(at))
            return std::nullopt;
        if (std::optional<ShareDialog> chosen = waitForDialog(true, 2000)) {
            qInfo() << "monitor chosen with click" << attempt;
            return chosen;
        }
    }
    return std::nullopt;
}

bool ShareDialogDriver::share(QString *why)
{
    std::optional<ShareDialog> dialog = waitForDialog();
    if (!dialog) {
        *why = QStringLiteral("no dialog");
        return false;
    }
    dialog = chooseMonitor(*dialog);
    if (!dialog) {
        *why = QStringLiteral("choosing the monitor did not enable Share");
        return false;
    }
    return m_mutter.click(dialog->share);
}

// The picker fills its list once the shell has answered the portal, and
// may first show windows that have gone since the last picker: the list is
// taken once the dialog has looked the same for a second.
bool ShareDialogDriver::shareWindow(QString *why)
{
    if (!waitForDialog()) {
        *why = QStringLiteral("no dialog");
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer steady;
    steady.start();
    std::optional<ShareDialog> settled;
    QImage last;
    while (clock.elapsed() < AppearMs) {
        const QImage now = screen();
        const std::optional<ShareDialog> dialog = findShareDialog(now);
        const QImage look = dialog ? now.copy(dialog->frame) : QImage();
        // steady restarts whenever no dialog shows or its frame's pixels differ from the last
        // picture, so it measures how long the frame has held still: a list that changes at 400 ms
        // is taken no sooner than 1400 ms.
        if (!dialog || look != last) {
            last = look;
            steady.restart();
            continue;
        }
        // A null firstRow means no row shows yet, so a still but empty list is not taken.
        if (!dialog->firstRow.isNull() && steady.elapsed() >= 1000) {
            settled = dialog;
            break;
        }
    }
    if (!settled) {
        *why = QStringLiteral("the window picker listed no window");
        return false;
    }
    // The first row of the window list is the first window.
    const std::optional<ShareDialog> chosen = chooseMonitor(*settled);
    if (!chosen) {
        *why = QStringLiteral("choosing the window did not enable Share");
        return false;
    }
    return m_mutter.click(chosen->share);
}

bool ShareDialogDriver::switchInteraction(const RemoteDesktopDialog &dialog, bool on)
{
    // Five clicks at most, each followed by up to 2 s of pictures checked for the switch state.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        if (!m_mutter.click(dialog.interaction))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000) {
            const std::optional<RemoteDesktopDialog> now = findRemoteDesktopDialog(screen());
            if (now && now->interactionOn == on) {
                qInfo() << "interaction switched" << (on ? "on" : "off") << "with click" << attempt;
                return true;
            }
        }
    }
    return false;
}

bool ShareDialogDriver::shareWithInteraction(QString *why)
{
    QElapsedTimer clock;
    clock.start();
    std::optional<RemoteDesktopDialog> dialog;
    while (!dialog && clock.elapsed() < AppearMs)
        dialog = findRemoteDesktopDialog(screen());
    if (!dialog) {
        *why = QStringLiteral("no remote desktop dialog");
        return false;
    }
    // Share is enabled from the start here, so it is clicked at once, at the position from the
    // first find.
    if (!dialog->interactionOn && !switchInteraction(*dialog, true)) {
        *why = QStringLiteral("the interaction switch did not turn on");
        return false;
    }
    return m_mutter.click(dialog->share);
}

bool ShareDialogDriver::waitForNoDialog()
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer nudge;
    nudge.start();
    // True as soon as one picture shows no share dialog; nudges keep the pictures fresh while it
    // still shows.
    while (clock.elapsed() < AppearMs) {
        if (!findShareDialog(screen()))
            return true;
        nudgeEverySecond(&nudge);
    }
    return false;
}

bool ShareDialogDriver::cancelDialogs()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < AppearMs) {
        const std::optional<ShareDialog> dialog = findShareDialog(screen());
        if (!dialog)
            return true;
        // After each Cancel, waits up to a second for the dialog to go, then nudges so the next
        // picture is current; a dialog still showing gets clicked again on the next pass.
        if (!m_mutter.click(dialog->cancel))
            return false;
        QElapsedTimer clicked;
        clicked.start();
        while (clicked.elapsed() < 1000 && findShareDialog(screen())) {
        }
        m_mutter.nudge();
    }
    return false;
}

// A dialog that came or went while the truth's stream was late may not
// show in it until the screen changes again.
void ShareDialogDriver::nudgeEverySecond(QElapsedTimer *since)
{
    // Called on each pass of a loop; nudges at most once a second and restarts the timer when it
    // does.
    if (since->elapsed() < 1000)
        return;
    m_mutter.nudge();
    since->restart();
}
