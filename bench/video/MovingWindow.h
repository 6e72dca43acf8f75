#pragma once

#include "FramePainter.h"

#include <QImage>
#include <QRasterWindow>
#include <QTimer>

// The screen animator's content in a full-screen window of the Wayland
// session, a new frame every 1000/fps ms: what a portal cast sees change.
class MovingWindow : public QRasterWindow
{
    Q_OBJECT
public:
    MovingWindow(const QString &content, int fps);
    void setMoving(bool moving);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AnimatorOptions m_options;
    std::unique_ptr<FramePainter> m_painter;
    QImage m_picture;
    QTimer m_ticks;
    int m_frame = 0;
};
