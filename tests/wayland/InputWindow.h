/*
 * Records the input that reaches a raster window, one Seen per event in arrival order, so a test
 * can search the list with find from any index onward. Mouse, wheel, key and touch events are
 * taken here and go no further, while focus and enter/leave events are recorded and still handed
 * to QRasterWindow. When setAnimated starts the timer, each tick steps a counter and repaints an 8
 * by 8 corner whose red follows it, so the window keeps changing on screen over an otherwise plain
 * green.
 */
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>

#include <functional>
#include <vector>

// What reached the window.
struct Seen
{
    // Only the fields that belong to the event's kind are filled; the others keep these defaults.
    QEvent::Type type = QEvent::None;
    QPointF position;
    Qt::MouseButton button = Qt::NoButton;
    QPoint wheel;
    QString text;
    int key = 0;
    QList<QTouchEvent::TouchPoint> touches;
};

// A full-screen native Wayland window that records its input.
class InputWindow : public QRasterWindow
{
public:
    std::vector<Seen> seen;

    InputWindow()
    {
        // 16 ms gives about 60 ticks a second.
        m_ticks.setInterval(16);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] {
            ++m_tick;
            // Only the corner is asked for again, the region paintEvent colours from m_tick.
            update(QRect(0, 0, 8, 8));
        });
    }
    // A corner that changes every frame keeps the compositor painting.
    void setAnimated(bool on) { on ? m_ticks.start() : m_ticks.stop(); }

    // The index of the first event from index from on that matches, or -1.
    int find(const std::function<bool(const Seen &)> &match, size_t from = 0) const
    {
        // A from at or past the end returns -1 without calling match: with 3 events and from 3,
        // nothing is tested.
        for (size_t i = from; i < seen.size(); ++i) {
            if (match(seen[i]))
                return int(i);
        }
        return -1;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(QPoint(0, 0), size()), QColor(40, 120, 60));
        // The red steps by one each tick and wraps: tick 257 paints red 1.
        p.fillRect(QRect(0, 0, 8, 8), QColor(m_tick % 256, 0, 0));
    }
    QTimer m_ticks;
    int m_tick = 0;

    bool event(QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            auto *m = static_cast<QMouseEvent *>(e);
            Seen s;
            s.type = e->type();
            // Window coordinates, not the screen's.
            s.position = m->localPos();
            s.button = m->button();
            seen.push_back(s);
            return true;
        }
        case QEvent::Wheel: {
            auto *w = static_cast<QWheelEvent *>(e);
            Seen s;
            s.type = e->type();
            s.position = w->position();
            s.wheel = w->angleDelta();
            seen.push_back(s);
            return true;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto *k = static_cast<QKeyEvent *>(e);
            Seen s;
            s.type = e->type();
            s.text = k->text();
            s.key = k->key();
            seen.push_back(s);
            return true;
        }
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            auto *t = static_cast<QTouchEvent *>(e);
            Seen s;
            s.type = e->type();
            s.touches = t->touchPoints();
            seen.push_back(s);
            // Accepting TouchBegin tells Qt the window takes the sequence, so the updates and end
            // that follow come here too.
            e->accept();
            return true;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Enter:
        case QEvent::Leave: {
            Seen s;
            s.type = e->type();
            seen.push_back(s);
            // Passed on after recording, so Qt's own focus and crossing handling still runs.
            return QRasterWindow::event(e);
        }
        default:
            return QRasterWindow::event(e);
        }
    }
};
