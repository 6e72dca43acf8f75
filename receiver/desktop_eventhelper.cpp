/*
 * GUI-thread calls turn touches and keys into control messages and queue them under a mutex; run()
 * connects to the receiver's control port and writes them one per loop, in order. Touch points are
 * rescaled from the label's pixels to the 1280 x 720 touch space, moves are throttled and are the
 * first dropped from a full queue, and once run() ends the queue is emptied and later events
 * refused.
 */
#include "desktop_eventhelper.h"

#include "Clock.h"
#include "ControlTextChannel.h"
#include "MoveThrottle.h"
#include "QsLog.h"
#include "StoppableConnect.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QWidget>

#include <algorithm>

desktop_eventhelper::desktop_eventhelper(const QString &ip)
    : ip(ip)
{
    QLOG_DEBUG() << "desktop_eventhelper::desktop_eventhelper";
}

desktop_eventhelper::~desktop_eventhelper()
{
    stop();
}

std::optional<QPoint> desktop_eventhelper::toTouchSpace(const QSize &label, int x, int y)
{
    if (label.width() == 0 || label.height() == 0)
        return std::nullopt;
    // 64-bit products: a point far outside the label must not overflow.
    return QPoint(int(qint64(x) * TouchWidth / label.width()), int(qint64(y) * TouchHeight / label.height()));
}

void desktop_eventhelper::queueTouch(QWidget *imageLabel, int type, int x, int y, bool log)
{
    const std::optional<QPoint> point = toTouchSpace(imageLabel ? imageLabel->size() : QSize(), x, y);
    if (!point)
        return;
    const QByteArray message = ControlTextChannel::mirrorTouchEvent(type, point->x(), point->y());
    if (log)
        QLOG_DEBUG() << QString::fromLatin1(message);
    enqueue(message, type == TouchMove);
}

void desktop_eventhelper::enqueue(const QByteArray &message, bool move)
{
    if (!accepting)
        return;
    if (queue.size() >= size_t(MaxQueued)) {
        // Full queue: the oldest move goes, or, with none queued, the oldest message of any kind,
        // so the new one always gets in.
        const auto oldestMove = std::find_if(queue.begin(), queue.end(), [](const Queued &q) { return q.move; });
        queue.erase(oldestMove != queue.end() ? oldestMove : queue.begin());
    }
    queue.push_back({message, move});
}

void desktop_eventhelper::touchDown(QWidget *imageLabel, int x, int y)
{
    QMutexLocker lock(&mutex);
    queueTouch(imageLabel, TouchDown, x, y, true);
}

void desktop_eventhelper::touchUp(QWidget *imageLabel, int x, int y)
{
    QMutexLocker lock(&mutex);
    queueTouch(imageLabel, TouchUp, x, y, true);
}

void desktop_eventhelper::touchMove(QWidget *imageLabel, int x, int y)
{
    QMutexLocker lock(&mutex);
    // Checked before the throttle is asked, so a move that toTouchSpace would drop never reaches
    // it.
    if (!imageLabel || imageLabel->width() == 0 || imageLabel->height() == 0)
        return;
    if (MoveThrottle::shared().allow(tickCountMs()))
        queueTouch(imageLabel, TouchMove, x, y, false);
}

void desktop_eventhelper::sendKey(int code)
{
    QMutexLocker lock(&mutex);
    const QByteArray message = ControlTextChannel::keyEvent(code);
    QLOG_DEBUG() << QString::fromLatin1(message);
    enqueue(message, false);
}

std::optional<QByteArray> desktop_eventhelper::takeEvent()
{
    QMutexLocker lock(&mutex);
    if (queue.empty())
        return std::nullopt;
    QByteArray message = std::move(queue.front().message);
    queue.pop_front();
    return message;
}

void desktop_eventhelper::run()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(ip), ControlTextChannel::Port, QIODevice::ReadWrite);
    if (!StoppableConnect::wait(socket, ConnectTimeoutMs, [this] { return !isWorking(); })) {
        if (isWorking())
            QLOG_DEBUG() << "eventHelper Connect 8121 failed!";
    } else {
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        while (isWorking()) {
            const std::optional<QByteArray> message = takeEvent();
            if (!message) {
                // An empty queue is polled every IdleSleepMs.
                QThread::msleep(IdleSleepMs);
                continue;
            }
            socket.write(*message);
            socket.flush();
            // Bounded at WriteWaitMs, so a stalled receiver slows the loop without keeping it from
            // seeing a stop.
            socket.waitForBytesWritten(WriteWaitMs);
        }
    }
    {
        // Under the mutex, so no event can be queued between the loop's last take and the clear.
        QMutexLocker lock(&mutex);
        accepting = false;
        queue.clear();
    }
    socket.close();
    QLOG_DEBUG() << "desktop_event thread exit.";
}
