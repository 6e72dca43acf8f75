#pragma once

#include <QPixmap>
#include <QWidget>

class QTimer;

// The loading spinner: the loading picture, scaled to the widget, turned by
// 10 degrees on every paint while the widget is visible (a repaint every 20 ms).
class Rotate_Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Rotate_Widget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPixmap picture;
    QTimer *timer;
    // One angle for every spinner of the process: each paint of any of them
    // advances it.
    static int angle;
};
