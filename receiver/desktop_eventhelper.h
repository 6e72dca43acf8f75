#pragma once

#include "KThread.h"

#include <QByteArray>
#include <QMutex>
#include <QPoint>
#include <QSize>
#include <QString>

#include <deque>
#include <optional>

class QWidget;

// Sends the preview's touches and keys to the receiver's control text
// channel, in the order they came, from a worker thread. It never reads an
// answer.
class desktop_eventhelper : public KThread
{
    Q_OBJECT
public:
    enum TouchType { TouchDown = 0, TouchUp = 1, TouchMove = 2 };
    enum KeyCode { KeyHome = 3, KeyBack = 4 };

    static constexpr int ConnectTimeoutMs = 3000;
    static constexpr int WriteWaitMs = 100;
    static constexpr int IdleSleepMs = 5;
    // The receiver's touch space.
    static constexpr int TouchWidth = 1280;
    static constexpr int TouchHeight = 720;
    // Messages waiting for the socket. A full queue drops its oldest move
    // first; presses, releases and keys go only when no move is left.
    static constexpr int MaxQueued = 256;

    explicit desktop_eventhelper(const QString &ip);
    // Stops a sender that is still running; what is still queued is dropped.
    ~desktop_eventhelper() override;

    // Points in pixels of the picture label; an event on a label without
    // area is dropped, and so is every event once the worker has ended
    // (its connection failed or it was stopped).
    void touchDown(QWidget *imageLabel, int x, int y);
    void touchUp(QWidget *imageLabel, int x, int y);
    void touchMove(QWidget *imageLabel, int x, int y);
    void sendKey(int code);

    std::optional<QByteArray> takeEvent();

    // A label point in the receiver's touch space; not clamped, so a drag
    // that leaves the label goes on beyond the edges. nullopt for a label
    // without area.
    static std::optional<QPoint> toTouchSpace(const QSize &label, int x, int y);

protected:
    void run() override;

private:
    struct Queued
    {
        QByteArray message;
        bool move;
    };

    // Called with the mutex held.
    void queueTouch(QWidget *imageLabel, int type, int x, int y, bool log);
    void enqueue(const QByteArray &message, bool move);

    QString ip;
    QMutex mutex;
    std::deque<Queued> queue;
    // Cleared, under the mutex, when run() ends: nothing would send later
    // events.
    bool accepting = true;
};
