/*
 * Moves a frameless window with the pointer. enable gives the window at most one filter, which the
 * window owns. On a left press the filter stores the pointer's offset from the window's position.
 * On each move while the left button is held, it places the window at the pointer minus that
 * offset.
 */
#include "WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>

void WindowDrag::enable(QWidget *window)
{
    // The direct-child lookup keeps repeated calls on one window from adding more filters.
    if (!window->findChild<WindowDrag *>(QString(), Qt::FindDirectChildrenOnly))
        window->installEventFilter(new WindowDrag(window));
}

WindowDrag::WindowDrag(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

bool WindowDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() != Qt::LeftButton)
            return false;
        m_dragging = true;
        // Example: a press at global (500, 300) on a window at (400, 200) stores (100, 100); a
        // move to (520, 310) then places the window at (420, 210).
        m_offset = press->globalPos() - m_window->pos();
        press->accept();
        return true;
    }
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(event);
        // A release that went elsewhere (another window took the pointer)
        // ends the drag here.
        if (!(move->buttons() & Qt::LeftButton))
            m_dragging = false;
        if (!m_dragging)
            return false;
        m_window->move(move->globalPos() - m_offset);
        move->accept();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_dragging = false;
        // The release is not consumed, so the window still receives it.
        return false;
    default:
        return false;
    }
}
