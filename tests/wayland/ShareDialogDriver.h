#pragma once

#include "DialogLocator.h"
#include "MutterSession.h"
#include "PipeWireGrabber.h"

#include <QElapsedTimer>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

// Plays the user at the portal's screen share dialog: sees the screen
// through the compositor's own screen cast and clicks through its remote
// desktop, as a person at the machine would.
class ShareDialogDriver
{
public:
    // What the tests give the dialog to appear or a picture to arrive; far
    // beyond what they take, for a loaded machine and a sanitized build.
    static constexpr int AppearMs = 30000;
    // What the dialog's list is given to show its first row once the dialog
    // shows.
    static constexpr int RowAppearMs = 5000;

    // Starts the compositor's sessions; false with the reason in *why.
    bool start(QString *why);

    // The compositor's view of the screen now (the last picture on a still one).
    QImage screen();
    // A picture of the compositor's stream, as a QImage (B, G, R, opaque).
    static QImage pictureOf(const PipeWireGrabber &grabber);

    std::optional<ShareDialog> waitForDialog(bool shareEnabled = false, int timeoutMs = AppearMs);
    // Chooses the monitor row (the first, or that one of several) until
    // Share is enabled.
    std::optional<ShareDialog> chooseMonitor(const ShareDialog &shown, int row = 0);
    // Waits for the dialog, chooses the monitor and clicks Share.
    bool share(QString *why);
    // The window picker (GNOME Shell lists the windows): waits for the
    // dialog and for its list to settle, chooses the first window and
    // clicks Share.
    bool shareWindow(QString *why);
    // The remote desktop dialog: clicks its "Allow remote interaction"
    // switch until it shows the state (a dialog that has just appeared may
    // not take clicks yet).
    bool switchInteraction(const RemoteDesktopDialog &dialog, bool on);
    // Waits for the remote desktop dialog, allows the interaction and
    // clicks Share.
    bool shareWithInteraction(QString *why);
    bool waitForNoDialog();
    // Clicks Cancel on whatever share dialog shows until none does: one
    // that has just appeared, or is still being laid out, may not take the
    // first click.
    bool cancelDialogs();

    MutterSession &mutter() { return m_mutter; }
    PipeWireGrabber &truth() { return *m_truth; }

private:
    void nudgeEverySecond(QElapsedTimer *since);

    MutterSession m_mutter;
    std::unique_ptr<PipeWireGrabber> m_truth;
};
