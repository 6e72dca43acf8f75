#pragma once

#include <QColor>
#include <QRasterWindow>
#include <QTimer>

#include <functional>
#include <memory>

// A full-screen Wayland window of four known colours, one a quadrant; while
// animated a band across the middle changes colour every frame, so the
// compositor has something new to send.
class ColourWindow : public QRasterWindow
{
    Q_OBJECT
public:
    // Quadrants: top left, top right, bottom left, bottom right.
    static const QColor Colours[4];

    ColourWindow();
    void setAnimated(bool animated);
    // Waits up to timeoutMs for done(), running events, and repaints the
    // window every second meanwhile: mutter 43 drops a picture it finds no
    // free buffer for (a consumer late on a busy machine) and sends none on
    // a still screen until it changes.
    bool waitRepainting(const std::function<bool()> &done, int timeoutMs);
    // A window full screen on the monitor of that geometry, shown and
    // exposed there; null when Qt sees no such monitor within 5 s or the
    // compositor keeps putting the window elsewhere.
    static std::unique_ptr<ColourWindow> fullScreenOn(const QRect &monitor);
    // The colour the screen shows at p, the band aside.
    static QColor colourAt(const QPoint &p, const QSize &screen);
    // Quadrant centres of a screen of that size.
    static QPoint quadrantCentre(int quadrant, const QSize &screen);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_ticks;
    int m_tick = 0;
};
