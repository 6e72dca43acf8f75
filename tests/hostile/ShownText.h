#pragma once

#include <QString>

#include <optional>

#include <xcb/xcb.h>

// What a window shows, read from outside as a user would: Ctrl+A selects the
// text that has the keyboard focus, and X's PRIMARY selection then holds it
// as text; and how many of the window's pixels are pure red. An X
// connection of its own.
class ShownText
{
public:
    ShownText();
    ~ShownText();
    ShownText(const ShownText &) = delete;
    ShownText &operator=(const ShownText &) = delete;

    bool isValid() const { return m_window != XCB_WINDOW_NONE; }

    // Ctrl+A, to whatever has the keyboard focus.
    void selectAll();
    // The PRIMARY selection as UTF-8 text, once there is one; empty when
    // there is none within waitMs, null when its owner has not answered
    // within it (a GUI thread that is held answers nothing).
    QString primarySelection(int waitMs);
    // Pixels of the window that are red, as a picture the text names would
    // be painted; -1 when the window cannot be read.
    int redPixels(xcb_window_t window);

private:
    xcb_atom_t internAtom(const char *name);
    xcb_keycode_t keycodeOf(quint32 keysym);
    std::optional<QString> selectionAnswer(xcb_atom_t property, qint64 waitMs);

    xcb_connection_t *m_c;
    xcb_screen_t *m_screen = nullptr;
    // Unmapped; receives the selection.
    xcb_window_t m_window = XCB_WINDOW_NONE;
};
