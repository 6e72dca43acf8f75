/*
 * Sends the pointer's position, and whether it shows, to the receiver over UDP from a worker
 * thread. doWork runs the loop between flags.begin() and flags.end(); start() waits for it to
 * begin, and stop() waits for it to end. Each pass samples a PointerSource, scales a visible
 * position and, while getMouseEnable() is nonzero, writes one datagram.
 */
#include "desktop_mouse.h"

#include "Clock.h"
#include "PointerDatagram.h"
#include "PointerSource.h"
#include "QsLog.h"
#include "Settings.h"

#include <QHostAddress>
#include <QThread>
#include <QUdpSocket>

desktop_mouse::desktop_mouse(const QString &ip)
    : address(ip)
    , flags(*this)
{
}

desktop_mouse::~desktop_mouse() = default;

void desktop_mouse::start()
{
    if (!flags.start(StartTimeoutMs))
        QLOG_ERROR() << "desktop_mouse: pointer thread did not start within" << StartTimeoutMs << "ms";
}

void desktop_mouse::stop()
{
    flags.stop();
}

void desktop_mouse::setDesktopPointer(std::shared_ptr<const DesktopPointer> pointer)
{
    desktopPointer = std::move(pointer);
}

void desktop_mouse::pauseSendMouse(bool flag)
{
    paused.store(flag);
}

void desktop_mouse::doWork()
{
    flags.begin();
    {
        // The source, socket and receiver live in this block, so they are destroyed before
        // flags.end() runs.
        const PointerSource pointer(PointerSource::choose(), desktopPointer);
        QUdpSocket udp;
        const QHostAddress receiver(address);
        QPoint last;
        quint32 lastSend = 0;
        bool sent = false;
        while (!flags.stopRequested()) {
            const quint32 since = tickCountMs() - lastSend;
            // Only the rest of the interval is slept. If the previous pass ended 12 ms ago, the
            // wait is 30 - 12 = 18 ms, and the first pass sends at once.
            if (sent && since < quint32(IntervalMs))
                QThread::msleep(IntervalMs - since);
            const PointerSample sample = pointer.sample();
            const bool visible = sample.valid && sample.visible;
            // An invalid or hidden sample keeps the last visible position, which is sent with
            // visible false.
            if (visible)
                last = PointerDatagram::scale(sample.position, sample.primarySize);
            if (getMouseEnable() != 0) {
                udp.writeDatagram(PointerDatagram::build(visible, last), receiver, port);
                udp.flush();
            }
            lastSend = tickCountMs();
            sent = true;
        }
    }
    flags.end();
}
