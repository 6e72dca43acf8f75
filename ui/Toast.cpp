/*
 * Shows messages in one process-wide toast dialog. toastInstance creates the single Toast lazily,
 * using double-checked locking. toast emits showMessageSignal, which reaches showMessage directly
 * on the Toast's thread and through a queued call from any other thread. showMessage places the
 * window for the current primary screen, sets the text, fades in and restarts a single-shot timer
 * whose timeout fades out. A mouse press or touch fades out early, and a finished fade-out hides
 * the window.
 */
#include "Toast.h"

#include "PrimaryScreen.h"
#include "QsLog.h"
#include "ui_Toast.h"

#include <QMouseEvent>
#include <QMutex>
#include <QPropertyAnimation>

#include <atomic>

namespace {

constexpr int BaseWidth = 350;
constexpr int FadeMs = 350;
constexpr double ShownOpacity = 0.7;
constexpr int DefaultShowMs = 2000;

std::atomic<Toast *> g_toast{nullptr};
QMutex g_toastMutex;

} // namespace

Toast *toastInstance()
{
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees a fully constructed Toast.
    Toast *toast = g_toast.load(std::memory_order_acquire);
    if (!toast) {
        QMutexLocker lock(&g_toastMutex);
        // Checks again under the lock, since another thread may have created the toast between the
        // first load and taking the lock.
        toast = g_toast.load(std::memory_order_relaxed);
        if (!toast) {
            // The Toast belongs to the thread that first calls this function, and queued
            // showMessage calls run in that thread, so that thread should be the GUI thread.
            toast = new Toast;
            g_toast.store(toast, std::memory_order_release);
        }
    }
    return toast;
}

Toast::Placement Toast::placementFor(const QSize &screen)
{
    const int screenWidth = screen.width();
    const int screenHeight = screen.height();
    // The width is 20% of the screen width, but at least 350. On a 1920x1080 screen: w = 384, h =
    // int(384 * 5 / 35.0) = 54, position (768, int(1026 / 1.5) = 684), font int(384 / 350 * 25) =
    // 27.
    const int w = screenWidth * 0.2 > BaseWidth ? int(screenWidth * 0.2) : BaseWidth;
    const int h = int(w * 5 / 35.0);
    Placement placement;
    placement.geometry = QRect((screenWidth - w) / 2, int((screenHeight - h) / 1.5), w, h);
    placement.fontPixelSize = int(float(w / double(BaseWidth)) * 25);
    return placement;
}

Toast::Toast(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Toast)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &Toast::fadeOut);
    QLOG_DEBUG() << "Toast Handle " << winId();
    setAttribute(Qt::WA_AcceptTouchEvents);
    // The default automatic connection calls showMessage directly when the emitting thread is the
    // Toast's own thread, and queues it otherwise.
    connect(this, &Toast::showMessageSignal, this, &Toast::showMessage);
    adjustGeometry();
}

Toast::~Toast() = default;

void Toast::showMessage(QString message, int millsecond)
{
    QLOG_DEBUG() << "Toast showMessage:" << message;
    // The primary screen may have changed since the last message, so placement is recomputed on
    // every show.
    adjustGeometry();
    ui->message->setText(message);
    fadeIn();
    if (timer.isActive())
        timer.stop();
    // Restarting the timer gives a new message its full time, even while an earlier one is still
    // showing.
    timer.start(millsecond);
}

void Toast::toast(QString message)
{
    emit showMessageSignal(message, DefaultShowMs);
}

bool Toast::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        // Every touch phase dismisses, and the event is reported as handled.
        fadeOut();
        return true;
    default:
        return QDialog::event(event);
    }
}

void Toast::mousePressEvent(QMouseEvent *)
{
    fadeOut();
}

void Toast::adjustGeometry()
{
    const Placement placement = placementFor(primaryScreenSize());
    resize(placement.geometry.size());
    QFont font = ui->message->font();
    font.setPixelSize(placement.fontPixelSize);
    font.setWeight(QFont::Bold);
    ui->message->setFont(font);
    move(placement.geometry.topLeft());
}

void Toast::fadeIn()
{
    show();
    // The opacity is set after show(), so each fade-in starts from fully transparent, even over a
    // message still on screen.
    setWindowOpacity(0.0);
    QLOG_DEBUG() << "Toast fade in with title is " << windowTitle() << " Handle: "
                 << QString::number(winId(), 16);
    auto *animation = new QPropertyAnimation(this, "windowOpacity", this);
    animation->setDuration(FadeMs);
    animation->setStartValue(0.0);
    animation->setEndValue(ShownOpacity);
    showNormal();
    raise();
    // Starting it stops any other animation of windowOpacity without its
    // finished signal, so a fade-out still running cannot hide this message.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Toast::fadeOut()
{
    auto *animation = new QPropertyAnimation(this, "windowOpacity", this);
    animation->setDuration(FadeMs);
    // The fade-out always starts at ShownOpacity, so a dismissal during a fade-in first jumps to
    // that opacity.
    animation->setStartValue(ShownOpacity);
    animation->setEndValue(0.0);
    // Hiding happens only when the fade-out runs to its end.
    connect(animation, &QPropertyAnimation::finished, this, &Toast::hide);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
