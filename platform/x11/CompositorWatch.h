#pragma once

#include <QObject>

#include <memory>

#include <xcb/xcb.h>

class QSocketNotifier;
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
