#pragma once

#include <QDialog>
#include <QRect>
#include <QTimer>

#include <memory>

namespace Ui {
class Toast;
}

// A short message that fades in over the lower middle of the primary screen,
// stays for a while and fades out; a click or a touch dismisses it. One
// instance serves the whole process (toastInstance).
class Toast : public QDialog
{
    Q_OBJECT

public:
    // Where the toast sits on a screen of the given size, and the pixel size
    // of its text.
    struct Placement
    {
        QRect geometry;
        int fontPixelSize = 0;
    };
    static Placement placementFor(const QSize &screen);

    explicit Toast(QWidget *parent = nullptr);
    ~Toast() override;

signals:
    void showMessageSignal(QString, int);

public slots:
    // GUI thread only; other threads go through toast or showMessageSignal.
    void showMessage(QString message, int millsecond);
    // Shows the message for 2 s; safe from any thread.
    void toast(QString message);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void adjustGeometry();
    void fadeIn();
    void fadeOut();

    QTimer timer;
    std::unique_ptr<Ui::Toast> ui;
};

// The process-wide toast, created on first use and never destroyed.
Toast *toastInstance();
