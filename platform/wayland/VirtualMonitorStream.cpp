/*
 * Plugs a virtual monitor into the compositor and keeps it alive. plugIn starts a Keeper on its
 * own thread, which asks either mutter's ScreenCast service or the desktop portal for a virtual
 * source, consumes its PipeWire stream and publishes each picture. m_mutex guards the state (Idle,
 * Starting, Shown, Ended), the stop flag and the newest picture. Its condition variable wakes
 * plugIn when the keeper reports the monitor shown or ended, and wakes takers in waitForPicture
 * when a picture arrives. m_control serialises plugIn and plugOut, and each ends and joins the
 * previous keeper before anything new starts.
 */
#include "VirtualMonitorStream.h"

#include "DBusWait.h"
#include "MutterDisplayConfig.h"
#include "PipeWireGrabber.h"
#include "PortalScreenCast.h"
#include "QsLog.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

const QString CastService = QStringLiteral("org.gnome.Mutter.ScreenCast");
const QString CastPath = QStringLiteral("/org/gnome/Mutter/ScreenCast");
const QString CastSessionInterface = QStringLiteral("org.gnome.Mutter.ScreenCast.Session");
const QString CastStreamInterface = QStringLiteral("org.gnome.Mutter.ScreenCast.Stream");
const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PortalScreenCastInterface = QStringLiteral("org.freedesktop.portal.ScreenCast");

// mutter's cursor-mode: the pointer as stream metadata, drawn in by the grabber.
constexpr uint MutterCursorMetadata = 2;
// Each step of the keeper's start; the caller's own time-out, which stops
// the keeper, is the one that counts.
constexpr int CallTimeoutMs = 5000;
// Bounds both the wait for the stream's node and the grabber's start. The layout poll measures it
// from the start of the session, so 3000 ms spent on the stream leaves about 7000 ms for the
// monitor to appear.
constexpr int StartTimeoutMs = 10000;
// Ending: mutter's Stop, then the monitor's going from its layout.
constexpr int StopCallMs = 1000;
// With LayoutPollMs at 50, waitUntilGone reads the layout at most about 30 times before it warns.
constexpr int GoneWaitMs = 1500;
constexpr int LayoutPollMs = 50;
// Pictures in flight between the keeper and its takers before new ones are made.
constexpr size_t PoolSize = 4;

// Milliseconds of the steady clock, stamped on each picture as it is received; only differences
// between such stamps mean anything.
qint64 monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The notices of mutter's session and stream, taken on the keeper's thread.
class CastSignals : public QObject
{
    Q_OBJECT
public:
    // node stays 0 until PipeWireStreamAdded names the stream's PipeWire node. closed is set by
    // the session's Closed signal and ends both the start's wait and keepRunning's loop.
    quint32 node = 0;
    bool closed = false;

public slots:
    void onStreamAdded(uint id) { node = id; }
    void onClosed() { closed = true; }
};

// Returns the first monitor in now whose connector is absent from before, as a pointer into now
// that is valid only while now lives. It is null when every connector was already there. When
// before is empty, the first monitor listed counts as new.
const MutterMonitor *findNew(const QVector<MutterMonitor> &now, const QVector<MutterMonitor> &before)
{
    for (const MutterMonitor &m : now) {
        const bool known = std::any_of(before.cbegin(), before.cend(),
                                       [&m](const MutterMonitor &b) { return b.connector == m.connector; });
        if (!known)
            return &m;
    }
    return nullptr;
}

} // namespace

// Runs one plug-in on its own thread: the screen cast session, the stream's
// consumer and the hand-off of its pictures, until told to stop or the
// stream goes.
class VirtualMonitorStream::Keeper
{
public:
    // m_stop asks the owner's stop flag, so every wait and call given it ends once endKeeper sets
    // that flag.
    Keeper(VirtualMonitorStream &owner, Mechanism mechanism, const QSize &size)
        : m_owner(owner)
        , m_mechanism(mechanism)
        , m_size(size)
        , m_stop([this] { return m_owner.stopRequested(); })
    {
    }

    void run()
    {
        // A number per run gives each connection a new name, since connectToBus with a name still
        // registered hands back that older connection.
        static std::atomic<int> runs{0};
        const QString name = QStringLiteral("castwell-virtual-monitor-%1").arg(++runs);
        {
            // A connection of its own: mutter ends the session with it, whatever happens to us.
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            if (!bus.isConnected())
                QLOG_WARN() << "virtual monitor: no session bus";
            else if (m_mechanism == Mechanism::MutterScreenCast)
                runMutter(bus);
            else if (m_mechanism == Mechanism::PortalVirtual)
                runPortal();
        }
        // Runs after the scope's copy of the bus is gone, whichever branch ran.
        QDBusConnection::disconnectFromBus(name);
        // Marks the state Ended and wakes plugIn, which is still waiting if the start failed.
        m_owner.setEnded();
    }

private:
    // Sends one method call to mutter's ScreenCast service and waits through DBusWait. It returns
    // false on a stop, on a time-out (logged), on any other wait failure, or on an error reply
    // (logged, cut to 300 characters). With stoppable false an empty StopCheck is passed, for
    // calls made while ending, when the stop flag may already be set and would cut them off at
    // once.
    bool call(const QDBusConnection &bus, const QString &path, const QString &interface, const QString &method,
              const QVariantList &arguments, QDBusMessage *reply, int timeoutMs = CallTimeoutMs,
              bool stoppable = true)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(CastService, path, interface, method);
        message.setArguments(arguments);
        const DBusWait::Result wait
            = DBusWait::call(bus, message, stoppable ? m_stop : StopCheck(), timeoutMs, reply);
        if (wait != DBusWait::Result::Done) {
            if (wait == DBusWait::Result::TimedOut)
                QLOG_WARN() << "virtual monitor:" << method << "did not answer";
            return false;
        }
        if (reply->type() != QDBusMessage::ReplyMessage) {
            QLOG_WARN() << "virtual monitor:" << method << "failed:" << reply->errorMessage().left(300);
            return false;
        }
        return true;
    }

    void runMutter(QDBusConnection &bus)
    {
        QVector<MutterMonitor> before;
        // The monitors as they were before the stream, so the new one can be told apart by its
        // connector. When they cannot be read, before stays empty and findNew takes the first
        // monitor listed.
        if (!MutterDisplayConfig::currentMonitors(bus, &before))
            QLOG_WARN() << "virtual monitor: the compositor's layout cannot be read";
        QDBusMessage reply;
        if (!call(bus, CastPath, CastService, QStringLiteral("CreateSession"), {QVariantMap()}, &reply))
            return;
        const QString session = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
        // An empty or unreadable session path ends the attempt before anything else is asked of
        // mutter.
        if (session.isEmpty())
            return;
        CastSignals notices;
        // Connected before the stream starts, so a close during the start ends its waits.
        bus.connect(CastService, session, CastSessionInterface, QStringLiteral("Closed"), &notices,
                    SLOT(onClosed()));
        const QString connector = startMutterStream(bus, session, notices, before);
        if (!connector.isEmpty()) {
            keepRunning(notices);
        }
        // The consumer goes before Stop and before waitUntilGone, whether or not the stream ever
        // ran.
        m_grabber.reset();
        // A session that mutter already closed is not stopped again.
        if (!notices.closed)
            call(bus, session, CastSessionInterface, QStringLiteral("Stop"), {}, &reply, StopCallMs, false);
        // Only a monitor that was shown is waited for to leave the layout.
        if (!connector.isEmpty())
            waitUntilGone(bus, connector);
    }

    // The connector of the monitor once the compositor shows it; empty on failure.
    QString startMutterStream(QDBusConnection &bus, const QString &session, CastSignals &notices,
                              const QVector<MutterMonitor> &before)
    {
        // One clock for the whole start: the stream and format times logged below and the layout
        // poll's limit all count from here.
        QElapsedTimer clock;
        clock.start();
        QVariantMap options;
        options.insert(QStringLiteral("cursor-mode"), MutterCursorMetadata);
        QDBusMessage reply;
        if (!call(bus, session, CastSessionInterface, QStringLiteral("RecordVirtual"), {options}, &reply))
            return QString();
        const QString stream = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
        // Connected before Start, so the node the signal names cannot be missed.
        bus.connect(CastService, stream, CastStreamInterface, QStringLiteral("PipeWireStreamAdded"), &notices,
                    SLOT(onStreamAdded(uint)));
        if (!call(bus, session, CastSessionInterface, QStringLiteral("Start"), {}, &reply))
            return QString();
        // Waits for the node or the session's close. A stop, a time-out or a close without a node
        // all end the start, and only a stop goes unlogged.
        const DBusWait::Result wait
            = DBusWait::until([&notices] { return notices.node != 0 || notices.closed; }, m_stop, StartTimeoutMs);
        if (wait != DBusWait::Result::Done || notices.node == 0) {
            if (wait != DBusWait::Result::Stopped)
                QLOG_WARN() << "virtual monitor: the compositor gave no stream";
            return QString();
        }
        const qint64 streamMs = clock.elapsed();
        // The user's own PipeWire server: mutter's streams are there.
        m_grabber = std::make_unique<PipeWireGrabber>(UniqueFd(), notices.node, m_stop);
        // The size asked for; the stream may still come in another size, which is only logged.
        m_grabber->requestSize(m_size);
        if (!m_grabber->start(StartTimeoutMs))
            return QString();
        const qint64 formatMs = clock.elapsed();
        if (m_grabber->streamSize() != m_size)
            QLOG_WARN() << "virtual monitor: the stream is" << m_grabber->streamSize() << "not" << m_size;

        // Polls the layout until a connector that was not there before appears, then publishes
        // that monitor's connector and geometry as shown. A failed read just waits for the next
        // round.
        for (;;) {
            QVector<MutterMonitor> now;
            if (MutterDisplayConfig::currentMonitors(bus, &now)) {
                if (const MutterMonitor *shown = findNew(now, before)) {
                    QLOG_INFO() << "virtual monitor:" << shown->connector << "shown at" << shown->geometry << "after"
                                << clock.elapsed() << "ms (stream" << streamMs << "ms, format" << formatMs << "ms)";
                    m_owner.setShown(shown->connector, shown->geometry);
                    return shown->connector;
                }
            }
            // Checked after the read, so a monitor that appeared in the same round still counts
            // despite a stop.
            if (m_stop() || notices.closed)
                return QString();
            if (clock.elapsed() >= StartTimeoutMs) {
                QLOG_WARN() << "virtual monitor: the compositor does not show the monitor";
                return QString();
            }
            QThread::msleep(LayoutPollMs);
        }
    }

    // Reads the layout until the connector has gone, for at most GoneWaitMs. A layout that cannot
    // be read ends the wait without a warning.
    void waitUntilGone(const QDBusConnection &bus, const QString &connector)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < GoneWaitMs) {
            QVector<MutterMonitor> now;
            if (!MutterDisplayConfig::currentMonitors(bus, &now, StopCallMs))
                return;
            if (std::none_of(now.cbegin(), now.cend(), [&](const MutterMonitor &m) { return m.connector == connector; }))
                return;
            QThread::msleep(LayoutPollMs);
        }
        QLOG_WARN() << "virtual monitor:" << connector << "still shown after the stream ended";
    }

    void runPortal()
    {
        // No restore token is passed, so each plug-in is a fresh portal start. The cast, and with
        // it the portal session, lives until runPortal returns.
        PortalScreenCast cast;
        // The portal's source types are bits; a virtual monitor is 4.
        const PortalScreenCast::Result result
            = cast.start(PortalScreenCast::Source(PortalVirtualSource), QString(), m_stop, StartTimeoutMs);
        // A start without streams counts as a failure; a stop is not logged.
        if (result != PortalScreenCast::Result::Started || cast.streams().empty()) {
            if (result != PortalScreenCast::Result::Stopped)
                QLOG_WARN() << "virtual monitor: the portal's virtual source did not start:" << int(result)
                            << cast.error().left(300);
            return;
        }
        const PortalScreenCast::Stream stream = cast.streams().front();
        // Read through the portal's PipeWire connection rather than the user's default server, as
        // the mutter path does.
        m_grabber = std::make_unique<PipeWireGrabber>(cast.openPipeWireRemote(m_stop), stream.nodeId, m_stop);
        m_grabber->requestSize(m_size);
        if (m_grabber->start(StartTimeoutMs)) {
            // The portal's size for the stream wins; an empty one falls back to the size the
            // grabber negotiated.
            const QSize size = stream.size.isEmpty() ? m_grabber->streamSize() : stream.size;
            // No connector here: the portal names none, so the monitor is known only by its
            // rectangle.
            m_owner.setShown(QString(), QRect(stream.position, size));
            // Never closed, so only the stop flag or the stream's end ends the loop.
            CastSignals none;
            keepRunning(none);
        }
        m_grabber.reset();
    }

    // Takes the stream's pictures, so the compositor keeps the monitor, and
    // hands them on; runs the thread's events for the bus's notices.
    void keepRunning(const CastSignals &notices)
    {
        // Each round runs the thread's pending events, so bus signals reach notices. It then
        // passes on the cursor choice and takes at most one picture.
        QEventLoop events;
        while (!m_stop() && !notices.closed) {
            events.processEvents(QEventLoop::AllEvents);
            m_grabber->setDrawCursor(m_owner.drawCursor());
            switch (m_grabber->grab()) {
            case PipeWireGrabber::Status::Ok:
                // A successful grab without pixels is skipped rather than published.
                if (m_grabber->pixels())
                    m_owner.publish(*m_grabber);
                break;
            // A time-out just goes round again, to check the stop flag and the close.
            case PipeWireGrabber::Status::Timeout:
                break;
            case PipeWireGrabber::Status::Ended:
            case PipeWireGrabber::Status::Error:
                QLOG_WARN() << "virtual monitor: the stream ended";
                return;
            }
        }
        if (notices.closed)
            QLOG_WARN() << "virtual monitor: the compositor closed the session";
    }

    VirtualMonitorStream &m_owner;
    const Mechanism m_mechanism;
    const QSize m_size;
    const StopCheck m_stop;
    std::unique_ptr<PipeWireGrabber> m_grabber;
};

VirtualMonitorStream &VirtualMonitorStream::instance()
{
    // Never destroyed: a keeper may still run while the process exits.
    static VirtualMonitorStream *const holder = new VirtualMonitorStream;
    return *holder;
}

// Prefers mutter's own ScreenCast service when its name has an owner. Otherwise it reads the
// portal's AvailableSourceTypes and picks the portal when the virtual bit is set. It returns None
// without an application object, without a session bus, or when neither check succeeds within
// timeoutMs.
VirtualMonitorStream::Mechanism VirtualMonitorStream::mechanism(int timeoutMs)
{
    if (!QCoreApplication::instance())
        return Mechanism::None;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Mechanism::None;
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    hasOwner.setArguments({CastService});
    const QDBusMessage owned = bus.call(hasOwner, QDBus::Block, timeoutMs);
    if (owned.type() == QDBusMessage::ReplyMessage && owned.arguments().value(0).toBool())
        return Mechanism::MutterScreenCast;

    QDBusMessage get = QDBusMessage::createMethodCall(PortalService, PortalPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({PortalScreenCastInterface, QStringLiteral("AvailableSourceTypes")});
    const QDBusMessage types = bus.call(get, QDBus::Block, timeoutMs);
    // Properties.Get wraps the value in a variant, which is unwrapped before the bit test.
    if (types.type() == QDBusMessage::ReplyMessage
        && (qvariant_cast<QDBusVariant>(types.arguments().value(0)).variant().toUInt() & PortalVirtualSource))
        return Mechanism::PortalVirtual;
    return Mechanism::None;
}

// A shown monitor of the same size is kept as it is; any other keeper is ended first. Returns
// Shown once the keeper reports it within timeoutMs, and Failed for an empty size or a keeper that
// ended first. It returns TimedOut otherwise, and in both failure cases the keeper is ended before
// returning.
VirtualMonitorStream::Result VirtualMonitorStream::plugIn(const QSize &size, int timeoutMs)
{
    // m_mutex is taken only briefly inside, since the keeper's thread needs it too.
    std::lock_guard<std::mutex> control(m_control);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state == State::Shown && m_size == size)
            return Result::Shown;
    }
    endKeeper();
    if (size.isEmpty())
        return Result::Failed;
    const Mechanism chosen = mechanism();
    if (chosen == Mechanism::None) {
        QLOG_INFO() << "virtual monitor: this session offers no virtual screen cast source";
        return Result::Unavailable;
    }
    static std::once_flag exitHook;
    // Registered on the first plug-in that gets this far, so the keeper is stopped and joined when
    // the application object goes.
    std::call_once(exitHook, [] { qAddPostRoutine(&VirtualMonitorStream::endAtExit); });

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = State::Starting;
        m_stop = false;
        // Reset under the lock so the new keeper does not inherit the last stop flag and takers
        // see no picture of the old keeper.
        m_newest.reset();
    }
    m_size = size;
    // The keeper refers to this object, which is never destroyed.
    m_thread.reset(QThread::create([this, chosen, size] { Keeper(*this, chosen, size).run(); }));
    m_thread->setObjectName(QStringLiteral("castwell-vmon"));
    m_thread->start();

    std::unique_lock<std::mutex> lock(m_mutex);
    // A negative timeoutMs is taken as 0, so the state is checked once without waiting. The wait
    // wakes on setShown or setEnded.
    const bool decided = m_changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                            [this] { return m_state != State::Starting; });
    if (m_state == State::Shown)
        return Result::Shown;
    lock.unlock();
    if (!decided)
        QLOG_WARN() << "virtual monitor: not shown within" << timeoutMs << "ms";
    endKeeper();
    // Failed when the keeper ended on its own before showing the monitor; TimedOut when it was
    // still starting.
    return decided ? Result::Failed : Result::TimedOut;
}

void VirtualMonitorStream::plugOut()
{
    std::lock_guard<std::mutex> control(m_control);
    endKeeper();
}

// Sets the stop flag, joins the thread and leaves the state Idle; it does nothing when no keeper
// runs. Its callers hold m_control.
void VirtualMonitorStream::endKeeper()
{
    if (!m_thread)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    // Every wait of the keeper asks the stop; its ending is bounded (Stop, then the layout).
    m_thread->wait();
    m_thread.reset();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = State::Idle;
}

void VirtualMonitorStream::endAtExit()
{
    instance().plugOut();
}

bool VirtualMonitorStream::isPluggedIn() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state == State::Shown;
}

QString VirtualMonitorStream::connector() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connector;
}

QRect VirtualMonitorStream::geometry() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_geometry;
}

VirtualMonitorStream::Picture VirtualMonitorStream::newestPicture() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_newest;
}

// Returns the newest picture once its sequence passes after (0 takes any picture). It returns null
// when no monitor is shown, when the stop check says so, or when timeoutMs passes. It wakes on
// each publish and at least every StepMs to ask the stop check.
VirtualMonitorStream::Picture VirtualMonitorStream::waitForPicture(uint64_t after, int timeoutMs,
                                                                   const StopCheck &stop)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_state != State::Shown)
            return nullptr;
        if (m_newest && m_newest->sequence > after)
            return m_newest;
        // The mutex is released while the stop check runs, since a check that calls
        // stopRequested() here would otherwise block on the mutex already held.
        if (stop) {
            lock.unlock();
            const bool stopped = stop();
            lock.lock();
            if (stopped)
                return nullptr;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return nullptr;
        // Sleeps until the deadline or the next StepMs, whichever is sooner.
        m_changed.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(StepMs)));
    }
}

// Pictures published across all plug-ins: m_sequence is never reset.
uint64_t VirtualMonitorStream::picturesReceived() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sequence;
}

void VirtualMonitorStream::setDrawCursor(bool draw)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_drawCursor = draw;
}

bool VirtualMonitorStream::stopRequested() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}

bool VirtualMonitorStream::drawCursor() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_drawCursor;
}

// Called by the keeper when the monitor appears in the layout; it wakes plugIn.
void VirtualMonitorStream::setShown(const QString &connector, const QRect &geometry)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = State::Shown;
        m_connector = connector;
        m_geometry = geometry;
    }
    m_changed.notify_all();
}

// Called by the keeper as its thread ends. Leaving Shown and dropping the newest picture makes
// every waiter return null.
void VirtualMonitorStream::setEnded()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = State::Ended;
        m_connector.clear();
        m_geometry = QRect();
        m_newest.reset();
    }
    m_changed.notify_all();
}

// Reuses a pooled picture that no one else holds, else adds a new one to the pool while it has
// fewer than PoolSize, else makes a picture outside the pool. It fills the picture outside the
// lock, then numbers it and makes it the newest. For example, with all four pooled pictures held
// by takers or as the newest, the fifth is a plain new one, freed when its last holder lets go.
void VirtualMonitorStream::publish(PipeWireGrabber &grabber)
{
    std::shared_ptr<VirtualMonitorPicture> picture;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Held by the pool alone: no taker has it, and it is not the newest.
        for (const auto &p : m_pool) {
            if (p.use_count() == 1) {
                picture = p;
                break;
            }
        }
        if (!picture && m_pool.size() < PoolSize) {
            picture = std::make_shared<VirtualMonitorPicture>();
            m_pool.push_back(picture);
        }
    }
    if (!picture)
        picture = std::make_shared<VirtualMonitorPicture>();
    // The last taker's reads of it come before these writes.
    std::atomic_thread_fence(std::memory_order_acquire);
    picture->size = grabber.pixelsSize();
    grabber.swapPixels(&picture->pixels);
    picture->receivedMs = monotonicMs();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Sequences start at 1 and grow by one per picture, so an after of 0 in waitForPicture
        // accepts the first.
        picture->sequence = ++m_sequence;
        m_newest = std::move(picture);
    }
    m_changed.notify_all();
}

#include "VirtualMonitorStream.moc"
