#pragma once

#include <QObject>

#include <memory>

#include <xcb/xcb.h>

class QSocketNotifier;
class QWindow;
class XcbConnection;

// Follows whether a compositing manager runs on the X display, as it starts
// and stops: XFixes reports each change of the owner of the compositing
// manager selection. Where no X display answers, the desktop is taken to
// composite, as every Wayland compositor does.
class CompositorWatch : public QObject
{
    Q_OBJECT
public:
    explicit CompositorWatch(QObject *parent = nullptr);
    ~CompositorWatch() override;

    bool isCompositing() const { return compositing; }
    // Asks the compositor for no shadow under a window that draws its own.
    // The compton family (picom) shadows a window's whole rectangle, the
    // room its shape leaves out included, unless _COMPTON_SHADOW says 0;
    // mutter and KWin draw none under a frameless translucent window
    // anyway. Only for a window of this X display: nothing on Wayland.
    void declineShadow(const QWindow *window);

signals:
    void compositingChanged(bool compositing);

private:
    void readEvents();
    bool selectionOwned() const;

    std::unique_ptr<XcbConnection> x;
    std::unique_ptr<QSocketNotifier> notifier;
    xcb_atom_t selection = XCB_NONE;
    uint8_t notifyEvent = 0;
    bool compositing = true;
};
