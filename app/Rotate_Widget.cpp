/*
 * Draws a spinner. A timer started in the constructor requests a repaint every 20 ms, and each
 * paint advances the shared angle and draws the picture rotated about the widget's centre.
 */
#include "Rotate_Widget.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

namespace {
constexpr int RepaintMs = 20;
constexpr int StepDegrees = 10;
} // namespace

int Rotate_Widget::angle = 0;

Rotate_Widget::Rotate_Widget(QWidget *parent)
    : QWidget(parent)
    , timer(new QTimer(this))
{
    timer->start(RepaintMs);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(timer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
}

void Rotate_Widget::paintEvent(QPaintEvent *)
{
    angle += StepDegrees;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2, height() / 2);
    painter.rotate(angle);
    painter.drawPixmap(-(picture.width() / 2), -(picture.height() / 2), picture);
    // The angle runs 10, 20, ... 360 on successive paints, then wraps to 0 after the 360 paint, so
    // the next paint draws at 10.
    if (angle >= 360)
        angle = 0;
}

void Rotate_Widget::resizeEvent(QResizeEvent *event)
{
    const QSize size = event->size();
    // The picture is reloaded from resources on each resize, one pixel smaller than the widget in
    // each dimension, with its aspect ratio kept.
    picture = QPixmap(QStringLiteral(":/res/res/loading.png"))
                  .scaled(size.width() - 1, size.height() - 1, Qt::KeepAspectRatio, Qt::FastTransformation);
}
