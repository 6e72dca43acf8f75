/*
 * Injects pointer and key input through XTEST on a borrowed connection. Every press is recorded,
 * buttons in a set and keys as keysym to keycode, so a release is sent only for what was pressed,
 * and releaseAll, also run by the destructor, lifts everything still down. Keysyms become keycodes
 * through KeyboardMap, refreshed before each lookup, which can also bind a spare keycode that
 * avoids those held.
 */
#include "XTestInputInjector.h"

#include "XcbConnection.h"
#include "XcbReply.h"

#include <xcb/xtest.h>

namespace {

bool hasXTest(xcb_connection_t *c)
{
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_test_id);
    if (!ext || !ext->present)
        return false;
    // The version query must succeed as well; a server that lists the extension but fails the 2.2
    // query leaves the injector invalid.
    return bool(xcbReply(xcb_test_get_version_reply, c, xcb_test_get_version(c, 2, 2)));
}

} // namespace

XTestInputInjector::XTestInputInjector(const XcbConnection &connection)
    : m_connection(connection)
    , m_valid(connection.isValid() && hasXTest(connection.get()))
    , m_keyboard(connection.get())
{
}

XTestInputInjector::~XTestInputInjector()
{
    releaseAll();
}

void XTestInputInjector::fake(quint8 type, quint8 detail, const QPoint &root)
{
    // Events target the root window at the current server time; only motion uses the position, so
    // buttons and keys pass an empty point.
    xcb_test_fake_input(m_connection.get(), type, detail, XCB_CURRENT_TIME, m_connection.screen()->root,
                        qint16(root.x()), qint16(root.y()), 0);
}

void XTestInputInjector::flush()
{
    xcb_flush(m_connection.get());
}

void XTestInputInjector::movePointer(const QPoint &root)
{
    if (!m_valid)
        return;
    fake(XCB_MOTION_NOTIFY, 0, root);
    flush();
}

void XTestInputInjector::setButton(int button, bool down)
{
    if (!m_valid || button < 1 || button > 5)
        return;
    // A release for a button not pressed here is dropped, so a stray release never reaches other
    // programs.
    if (!down && !m_buttonsDown.contains(button))
        return;
    fake(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, quint8(button));
    if (down)
        m_buttonsDown.insert(button);
    else
        m_buttonsDown.remove(button);
    flush();
}

void XTestInputInjector::sendKey(quint8 keycode, bool down)
{
    // No flush here: callers send all their events first and flush once.
    fake(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode);
}

bool XTestInputInjector::setKey(quint32 keysym, bool down)
{
    if (!m_valid)
        return false;
    if (!down) {
        // Releasing a key that is not held counts as success and sends nothing.
        if (!m_keysDown.contains(keysym))
            return true;
        sendKey(m_keysDown.take(keysym), false);
        flush();
        return true;
    }
    m_keyboard.follow();
    // A key pressed again while held reuses its keycode, so the later release lifts the same key.
    quint8 code = m_keysDown.value(keysym, 0);
    if (code == 0)
        code = m_keyboard.keycodeFor(keysym);
    if (code == 0) {
        const QList<quint8> held = m_keysDown.values();
        code = m_keyboard.bindSpare(keysym, QSet<quint8>(held.begin(), held.end()));
    }
    if (code == 0)
        return false;
    sendKey(code, true);
    m_keysDown.insert(keysym, code);
    flush();
    return true;
}

bool XTestInputInjector::typeKeysym(quint32 keysym)
{
    if (!m_valid)
        return false;
    m_keyboard.follow();
    quint8 code = m_keyboard.unshiftedKeycode(keysym);
    if (code == 0) {
        const QList<quint8> held = m_keysDown.values();
        code = m_keyboard.bindSpare(keysym, QSet<quint8>(held.begin(), held.end()));
    }
    if (code == 0)
        return false;
    sendKey(code, true);
    sendKey(code, false);
    flush();
    return true;
}

void XTestInputInjector::releaseAll()
{
    if (!m_valid)
        return;
    for (auto it = m_keysDown.constBegin(); it != m_keysDown.constEnd(); ++it)
        sendKey(it.value(), false);
    m_keysDown.clear();
    for (int button : qAsConst(m_buttonsDown))
        fake(XCB_BUTTON_RELEASE, quint8(button));
    m_buttonsDown.clear();
    flush();
}
