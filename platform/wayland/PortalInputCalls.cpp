/*
 * Queues remote desktop portal input calls and sends them one at a time on a thread of their own.
 * The public methods build a D-Bus message with the session path and an empty options map, then
 * post it to Sender with a kind. Sender keeps a mutex-guarded queue, merges moves, and reserves
 * room for releases. On its thread, a chain of sendNext calls sends the next call only after the
 * previous one has been answered or has timed out. m_inFlight marks a running chain and wake
 * starts one. The destructor keeps only the owed releases, waits up to DrainMs, then refuses new
 * posts and joins the thread.
 */
#include "PortalInputCalls.h"

#include "PortalRequest.h"
#include "QsLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <deque>
#include <map>

namespace {

const QString DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString RemoteDesktopInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");

} // namespace

class PortalInputCalls::Sender
{
public:
    // Move merges by key, Press reserves room for its release, Release and Pause skip the room
    // check, and a Pause's key is its delay in ms.
    enum class Kind { Move, Other, Press, Release, Pause };

    Sender()
    {
        m_thread.setObjectName(QStringLiteral("portal input"));
        m_thread.start();
        m_context = std::make_unique<QObject>();
        // Queued invocations, timers and watchers parented to the context therefore run on the
        // sending thread.
        m_context->moveToThread(&m_thread);
    }

    ~Sender()
    {
        {
            // The releases of what the desktop holds still go out; what it
            // has not seen yet is gone.
            QMutexLocker lock(&m_mutex);
            keepOnlyOwedReleases();
            const QDeadlineTimer deadline(DrainMs);
            // m_idle is signalled by sendNext when it finds nothing left to send.
            while ((m_inFlight || !m_queue.empty() || !m_waitingMoves.empty()) && !deadline.hasExpired())
                m_idle.wait(&m_mutex, deadline);
            m_queue.clear();
            m_waitingMoves.clear();
            // Set under the mutex, so a post racing the shutdown is refused rather than queued for
            // a thread about to end.
            m_closing = true;
        }
        m_thread.quit();
        m_thread.wait();
        // With its thread ended the context and any watcher left go here.
        m_context.reset();
    }

    // False when the call was dropped. key: the coalescing key of a move,
    // the one a press and its release share.
    bool post(QDBusMessage message, Kind kind, quint64 key)
    {
        QMutexLocker lock(&m_mutex);
        if (m_closing)
            return false;
        switch (kind) {
        case Kind::Move:
            // A move merges only with the queue's last entry; a move of the same key behind
            // another call is appended, which keeps its order against presses.
            if (!m_queue.empty() && m_queue.back().kind == Kind::Move && m_queue.back().key == key) {
                m_queue.back().message = std::move(message);
                return true;
            }
            // With the queue full, moves of key 1 to (10,10) and then (20,20) leave only (20,20)
            // waiting; the post still reports true.
            if (!hasRoom(1)) {
                // The newest position of each key waits for room; older ones are gone.
                m_waitingMoves[key] = std::move(message);
                return true;
            }
            break;
        case Kind::Other:
            // Room is needed for the waiting moves too, since they are flushed in front of this
            // call: with 4094 queued, no owed releases and one waiting move, 4094+0+2=4096 fits,
            // but two waiting moves give 4097 and are refused.
            if (!hasRoom(1 + m_waitingMoves.size()))
                return refuse();
            break;
        case Kind::Press:
            // The press, the moves that must come before it, and its release.
            if (!hasRoom(2 + m_waitingMoves.size()))
                return refuse();
            // Holds a slot for the release until that release is posted.
            ++m_owedReleases;
            break;
        case Kind::Release:
            // The release takes the slot its press reserved, so it is never checked for room.
            if (m_owedReleases > 0)
                --m_owedReleases;
            break;
        case Kind::Pause:
            break;
        }
        // Where the pointer or a contact went comes before what happens there.
        queueWaitingMoves();
        m_queue.push_back({std::move(message), kind, key});
        wake();
        return true;
    }

    quint64 dropped() const
    {
        QMutexLocker lock(&m_mutex);
        return m_dropped;
    }

private:
    struct Call
    {
        QDBusMessage message;
        Kind kind = Kind::Other;
        quint64 key = 0;
    };

    // With m_mutex held. The releases owed to queued presses count as taken.
    bool hasRoom(size_t calls) const { return m_queue.size() + m_owedReleases + calls <= size_t(MaxQueued); }

    bool refuse()
    {
        // Each refusal is counted, but only the first is logged.
        if (m_dropped++ == 0)
            QLOG_WARN() << "Portal input: the portal falls behind, input dropped";
        return false;
    }

    void queueWaitingMoves()
    {
        // The map yields the waiting moves by ascending key, not by arrival order.
        for (auto &move : m_waitingMoves)
            m_queue.push_back({std::move(move.second), Kind::Move, move.first});
        m_waitingMoves.clear();
    }

    // With m_mutex held: the releases whose press went out already.
    void keepOnlyOwedReleases()
    {
        std::deque<Call> owed;
        std::map<quint64, size_t> queuedPresses;
        // A release whose press is still queued leaves with that press; an unmatched release
        // belongs to a press already sent and is kept. For example, [Press 5, Release 5, Release
        // 7] becomes [Release 7]. Moves, other calls and pauses are dropped.
        for (Call &call : m_queue) {
            if (call.kind == Kind::Press) {
                ++queuedPresses[call.key];
            } else if (call.kind == Kind::Release) {
                auto press = queuedPresses.find(call.key);
                if (press != queuedPresses.end() && press->second > 0)
                    --press->second;
                else
                    owed.push_back(std::move(call));
            }
        }
        m_queue = std::move(owed);
        m_waitingMoves.clear();
        m_owedReleases = 0;
    }

    void wake()
    {
        // A running chain picks up new entries by itself, so a second one is never started.
        if (m_inFlight)
            return;
        m_inFlight = true;
        QMetaObject::invokeMethod(m_context.get(), [this] { sendNext(); }, Qt::QueuedConnection);
    }

    // On the sending thread, with m_inFlight set.
    void sendNext()
    {
        QDBusMessage message;
        {
            QMutexLocker lock(&m_mutex);
            // Moves held back while the queue was full go out once it drains.
            if (m_queue.empty())
                queueWaitingMoves();
            if (m_queue.empty()) {
                m_inFlight = false;
                m_idle.wakeAll();
                return;
            }
            const Kind kind = m_queue.front().kind;
            const quint64 pauseMs = m_queue.front().key;
            message = std::move(m_queue.front().message);
            m_queue.pop_front();
            if (kind == Kind::Pause) {
                // m_inFlight stays set during the delay, so posts made meanwhile start no other
                // chain.
                QTimer::singleShot(int(pauseMs), m_context.get(), [this] { sendNext(); });
                return;
            }
        }
        // finished fires on a reply, an error or a timeout alike; the reply is ignored, and
        // sending the next call only from this handler is what serializes the calls.
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, ReplyTimeoutMs), m_context.get());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_context.get(), [this, watcher] {
            watcher->deleteLater();
            sendNext();
        });
    }

    QDBusConnection m_bus = QDBusConnection::sessionBus();
    QThread m_thread;
    std::unique_ptr<QObject> m_context;
    mutable QMutex m_mutex;
    QWaitCondition m_idle;
    std::deque<Call> m_queue;
    // Moves that found the queue full, by coalescing key (a handful of keys).
    std::map<quint64, QDBusMessage> m_waitingMoves;
    // Presses that have been queued but whose release has not yet been posted.
    size_t m_owedReleases = 0;
    bool m_inFlight = false;
    bool m_closing = false;
    quint64 m_dropped = 0;
};

PortalInputCalls::PortalInputCalls(const PortalScreenCast::InputTarget &target)
    : m_target(target)
    , m_sender(std::make_unique<Sender>())
{
}

PortalInputCalls::~PortalInputCalls() = default;

// Stream at (1920,0), sized 1280x720: the root point (3500,-5) becomes local (1580,-5), which
// clamps to (1279,0). With an invalid size, only the lower bound of 0 applies.
QPointF PortalInputCalls::streamPoint(const QPoint &root) const
{
    const QPoint local = root - m_target.stream.position;
    const QSize size = m_target.stream.size;
    const int right = size.isValid() ? size.width() - 1 : local.x();
    const int bottom = size.isValid() ? size.height() - 1 : local.y();
    return QPointF(qBound(0, local.x(), qMax(0, right)), qBound(0, local.y(), qMax(0, bottom)));
}

QDBusMessage PortalInputCalls::call(const QString &method, const QVariantList &arguments) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(PortalRequest::Service, DesktopPath, RemoteDesktopInterface,
                                                       method);
    QVariantList all;
    all.reserve(arguments.size() + 2);
    // The portal's Notify methods take the session path and an options map before their own
    // arguments.
    all << QVariant::fromValue(QDBusObjectPath(m_target.session)) << QVariantMap();
    all << arguments;
    call.setArguments(all);
    return call;
}

void PortalInputCalls::send(const QString &method, const QVariantList &arguments, int coalesceKey)
{
    if (m_target.session.isEmpty())
        return;
    // A nonzero key marks a move; 0 makes the call an Other, which can be dropped.
    m_sender->post(call(method, arguments), coalesceKey != 0 ? Sender::Kind::Move : Sender::Kind::Other,
                   quint64(coalesceKey));
}

void PortalInputCalls::pause(int ms)
{
    // A negative delay becomes 0; the empty message is never sent.
    m_sender->post(QDBusMessage(), Sender::Kind::Pause, quint64(qMax(0, ms)));
}

bool PortalInputCalls::press(const QString &method, const QVariantList &arguments, quint64 key)
{
    if (m_target.session.isEmpty())
        return false;
    return m_sender->post(call(method, arguments), Sender::Kind::Press, key);
}

void PortalInputCalls::release(const QString &method, const QVariantList &arguments, quint64 key)
{
    if (m_target.session.isEmpty())
        return;
    m_sender->post(call(method, arguments), Sender::Kind::Release, key);
}

quint64 PortalInputCalls::dropped() const
{
    return m_sender->dropped();
}
