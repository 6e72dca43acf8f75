#pragma once

#include "XcbConnection.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

#include <memory>

struct RandrMonitor
{
    QString name;
    QRect geometry; // root-window coordinates
    QSize millimetres;
    bool primary = false;
    bool automatic = false; // made by the server from an output, not set by a client
    QVector<quint32> outputs; // outputs a client-set monitor claims
};

struct ScreenSize
{
    QSize pixels;
    QSize millimetres;
};

// The X screen as RandR 1.5 sees it: framebuffer size and monitors, over a
// connection of its own. One thread at a time.
class RandrScreen
{
public:
    // Null when there is no display or the server has no RandR 1.5 monitors.
    static std::unique_ptr<RandrScreen> open();

    ScreenSize size() const { return m_size; }
    QSize maximumSize() const;
    // Keeps the screen's dots per millimetre.
    ScreenSize sizeFor(const QSize &pixels) const;
    bool resize(const ScreenSize &size);

    QVector<RandrMonitor> monitors() const;
    // Adds the monitor, or replaces the one of the same name.
    bool setMonitor(const RandrMonitor &monitor);
    bool deleteMonitor(const QString &name);

    // The X server keeps the pointer on the areas its CRTCs show, so a
    // monitor without a CRTC could be captured but never reached by injected
    // input. When the primary output offers a mode of exactly `area` (virtual
    // outputs such as Xvfb's do), its CRTC is switched to that mode and the
    // primary monitor is pinned to its former rectangle. False when the
    // output has no such mode or the server refused.
    bool spanPrimaryOutput(const QSize &area);
    // Puts the CRTC's former mode back and unpins the primary monitor; true
    // when nothing was spanned.
    bool unspanPrimaryOutput();

    // The size the screen had before a virtual monitor enlarged it. It is kept
    // on the server, so it outlives this process and whoever restores it need
    // not be the one who enlarged the screen.
    bool hasFormerSize() const;
    ScreenSize formerSize() const;
    bool setFormerSize(const ScreenSize &size);
    bool clearFormerSize();

private:
    explicit RandrScreen(std::unique_ptr<XcbConnection> connection);

    xcb_connection_t *c() const { return m_connection->get(); }
    xcb_window_t root() const { return m_connection->screen()->root; }
    bool addMonitor(const RandrMonitor &monitor);
    xcb_atom_t atom(const QString &name) const;
    QString atomName(xcb_atom_t atom) const;
    bool check(xcb_void_cookie_t cookie) const;

    std::unique_ptr<XcbConnection> m_connection;
    ScreenSize m_size;
    xcb_atom_t m_formerSizeAtom = 0;
};
