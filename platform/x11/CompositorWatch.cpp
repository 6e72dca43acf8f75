#include "CompositorWatch.h"

#include "CompositionState.h"
#include "XcbConnection.h"
#include "XcbReply.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <xcb/xfixes.h>

CompositorWatch::CompositorWatch(QObject *parent)
    : QObject(parent)
    , x(std::make_unique<XcbConnection>())
{
    if (!x->isValid() || !x->screen())
        return;
    xcb_connection_t *c = x->get();
    const QByteArray name = CompositionState::selectionName(*x);
    // Made if missing, so that the first compositor of the server is seen too.
    const auto atom
        = xcbReply(xcb_intern_atom_reply, c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()));
    if (!atom)
        return;
    selection = atom->atom;

    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    // XFixes sends no event to a client that has not told its version.
    const auto version = xfixes && xfixes->present
        ? xcbReply(xcb_xfixes_query_version_reply, c, xcb_xfixes_query_version(c, 2, 0))
        : nullptr;
    if (version) {
        // Asked before the owner is read, so that no change falls between.
        xcb_xfixes_select_selection_input(c, x->screen()->root, selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        notifyEvent = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, &CompositorWatch::readEvents);
    }
    compositing = selectionOwned();
}

CompositorWatch::~CompositorWatch() = default;

bool CompositorWatch::selectionOwned() const
{
    xcb_connection_t *c = x->get();
    const auto owner = xcbReply(xcb_get_selection_owner_reply, c, xcb_get_selection_owner(c, selection));
    return !owner || owner->owner != XCB_NONE;
}

void CompositorWatch::declineShadow(const QWindow *window)
{
    // Qt's windows are this display's only on its xcb platform; under
    // Wayland our connection may still reach Xwayland, where the id means
    // nothing.
    if (!window || !x->isValid() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    xcb_connection_t *c = x->get();
    static constexpr char name[] = "_COMPTON_SHADOW";
    const auto atom = xcbReply(xcb_intern_atom_reply, c, xcb_intern_atom(c, 0, sizeof name - 1, name));
    if (!atom)
        return;
    const uint32_t none = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom->atom, XCB_ATOM_CARDINAL,
                        32, 1, &none);
    xcb_flush(c);
}

void CompositorWatch::readEvents()
{
    xcb_connection_t *c = x->get();
    bool now = compositing;
    for (;;) {
        bool notified = false;
        while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)})
            notified |= (event->response_type & 0x7f) == notifyEvent;
        if (!notified)
            break;
        // The events of a lost owner still name it: the owner is read
        // afresh, and the events that came meanwhile are looked at again.
        now = selectionOwned();
    }
    if (xcb_connection_has_error(c))
        notifier->setEnabled(false);
    if (now == compositing)
        return;
    compositing = now;
    emit compositingChanged(now);
}
