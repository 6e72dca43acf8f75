/*
 * Draws the animator's frames into an RGB32 image it keeps and copies that image to the window;
 * while moving, a timer advances the frame number and asks for a repaint.
 */
#include "MovingWindow.h"

#include <QPainter>

MovingWindow::MovingWindow(const QString &content, int fps)
{
    QString error;
    m_options.parse({content, QStringLiteral("--fps"), QString::number(fps)}, &error);
    // Whole milliseconds, so 60 fps ticks every 16 ms.
    m_ticks.setInterval(1000 / fps);
    connect(&m_ticks, &QTimer::timeout, this, [this] {
        ++m_frame;
        update();
    });
}

void MovingWindow::setMoving(bool moving)
{
    if (moving)
        m_ticks.start();
    else
        m_ticks.stop();
}

void MovingWindow::paintEvent(QPaintEvent *)
{
    // The image and its painter are rebuilt together, so the painter always writes into a buffer
    // of the size it was made for.
    if (m_picture.size() != size()) {
        m_picture = QImage(size(), QImage::Format_RGB32);
        m_painter = std::make_unique<FramePainter>(m_options, size());
    }
    m_painter->paint(reinterpret_cast<uint32_t *>(m_picture.bits()), m_frame);
    QPainter(this).drawImage(0, 0, m_picture);
}
