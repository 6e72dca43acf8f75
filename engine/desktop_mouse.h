#pragma once

#include "WorkerLife.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class DesktopPointer;

// Tells the receiver where the pointer is and whether it shows: a datagram
// to UDP 51050 every 30 ms while a cast runs without the extended screen.
class desktop_mouse : public QObject
{
    Q_OBJECT
public:
    explicit desktop_mouse(const QString &ip);
    ~desktop_mouse() override;

    // Returns once the sending loop runs.
    void start();
    // Returns after the loop has ended and its thread finished.
    void stop();

    bool isPaused() const { return paused.load(); }
    // Where the connection's cast stream tells the pointer's position, for
    // a desktop only the stream can tell it on. Set before start().
    void setDesktopPointer(std::shared_ptr<const DesktopPointer> pointer);

    static constexpr quint16 PointerPort = 51050;
    static constexpr int IntervalMs = 30;
    static constexpr int StartTimeoutMs = 5000;

public slots:
    void doWork();
    // Set while a remote mouse button is down; the datagrams keep flowing.
    void pauseSendMouse(bool flag);

private:
    QString address;
    quint16 port = PointerPort;
    std::atomic<bool> paused{false};
    std::shared_ptr<const DesktopPointer> desktopPointer;
    // The thread and its run and stop flags; last, so that it ends the
    // routine before any member the routine uses goes.
    WorkerLife flags;
};
