#pragma once

#include "StopCheck.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class PipeWireGrabber;
class QThread;

// One picture of the virtual monitor, never changed once handed out: B, G,
// R and an opaque fourth byte, rows top-down of exactly width x 4 bytes
// (the layout of PipeWireGrabber and the X11 grabbers), the pointer drawn in.
struct VirtualMonitorPicture
{
    QSize size;
    std::vector<unsigned char> pixels;
    // 1, 2, 3, ... over the life of the process, across plug-ins.
    uint64_t sequence = 0;
    // When it came, QElapsedTimer's clock (CLOCK_MONOTONIC), milliseconds.
    qint64 receivedMs = 0;
};

// The virtual monitor of a Wayland session, one per process: a monitor the
// compositor really shows, extending the desktop, made by a screen cast of
// a virtual source. GNOME: the compositor's own org.gnome.Mutter.ScreenCast
// (RecordVirtual, no dialog); elsewhere the desktop portal's VIRTUAL source
// where the portal offers it. The compositor adds the monitor once a
// consumer takes the stream at the size asked for, and removes it when the
// consumer goes, so a thread of the holder's own (the keeper) runs the
// session and takes the stream's pictures for as long as the monitor is
// plugged in; any thread takes the newest of them here.
//
// Threads: every function may be called from any thread. plugIn and plugOut
// are serialized and block their caller for a bounded time (plugIn at most
// its timeout plus about a second to end a failed start, plugOut about two
// seconds); they run no events of the calling thread. Picture waits run in
// steps of at most StepMs that ask the stop check.
class VirtualMonitorStream
{
public:
    using Picture = std::shared_ptr<const VirtualMonitorPicture>;

    enum class Mechanism { None, MutterScreenCast, PortalVirtual };
    enum class Result {
        Shown,       // the compositor shows the monitor (or showed it already)
        Unavailable, // neither mechanism on this session
        Failed,      // the session or the stream failed, or the monitor never showed
        TimedOut,
    };

    static constexpr int PlugInTimeoutMs = 3000;
    static constexpr int StepMs = 100;
    // The portal's source type bit for a virtual monitor.
    static constexpr unsigned PortalVirtualSource = 4;

    static VirtualMonitorStream &instance();

    // Which mechanism this session offers; each question to the bus is
    // bounded by timeoutMs.
    static Mechanism mechanism(int timeoutMs = 1000);

    // Plugs a monitor of that size in and returns once the compositor shows
    // it. A monitor of that size plugged in already is Shown at once; one of
    // another size is plugged out first.
    Result plugIn(const QSize &size, int timeoutMs = PlugInTimeoutMs);
    // Ends the monitor and returns once the compositor no longer shows it (or
    // after about two seconds). Nothing plugged in: returns at once.
    void plugOut();

    // Shown and its stream still running.
    bool isPluggedIn() const;
    // The compositor's connector of the monitor ("Meta-1"; empty through the
    // portal) and its place in the compositor's layout; empty when unplugged.
    QString connector() const;
    QRect geometry() const;

    // The newest picture, null before the first of this plug-in.
    Picture newestPicture() const;
    // Waits up to timeoutMs for a picture newer than the sequence number
    // `after` (0: any). Null on a time-out, a stop, or when the monitor is
    // not plugged in (or goes while waiting).
    Picture waitForPicture(uint64_t after, int timeoutMs, const StopCheck &stop = {});
    // Pictures the keeper has taken over the life of the process.
    uint64_t picturesReceived() const;
    // Whether the pointer is drawn into the pictures (it is by default).
    void setDrawCursor(bool draw);

    VirtualMonitorStream(const VirtualMonitorStream &) = delete;
    VirtualMonitorStream &operator=(const VirtualMonitorStream &) = delete;

private:
    enum class State { Idle, Starting, Shown, Ended };
    class Keeper;

    VirtualMonitorStream() = default;
    ~VirtualMonitorStream() = default;
    // Asks the keeper to end and waits for it. Holds m_control.
    void endKeeper();
    static void endAtExit();

    // The keeper's side.
    bool stopRequested() const;
    void setShown(const QString &connector, const QRect &geometry);
    void setEnded();
    // Takes the grabber's picture over, without a copy.
    void publish(PipeWireGrabber &grabber);
    bool drawCursor() const;

    // Serializes plugIn and plugOut.
    std::mutex m_control;
    std::unique_ptr<QThread> m_thread;
    QSize m_size;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::Idle;
    bool m_stop = false;
    bool m_drawCursor = true;
    QString m_connector;
    QRect m_geometry;
    Picture m_newest;
    uint64_t m_sequence = 0;
    // Pictures no one holds any more are filled again rather than made anew.
    std::vector<std::shared_ptr<VirtualMonitorPicture>> m_pool;
};
