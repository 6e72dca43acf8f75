#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Lets a window without a title bar be moved by its body: a left press on
// the window, or on a part of it that leaves the press to the window (a
// label, a background, not a button or a text field), then a move, moves
// the window with the pointer. One for every frameless window, so that they
// all follow the same hand.
class WindowDrag : public QObject
{
    Q_OBJECT

public:
    // Makes window draggable for as long as it lives.
    static void enable(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowDrag(QWidget *window);

    QWidget *m_window;
    QPoint m_offset;
    bool m_dragging = false;
};
