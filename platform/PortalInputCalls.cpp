/*
 * Builds RemoteDesktop calls for one portal session and queues them in a Sender that owns a worker
 * thread. post merges a call into a trailing one of the same nonzero key, rejects it when the
 * queue is full, or appends it and starts a chain if none is running. sendNext then sends one
 * call, and each finished reply sends the next, with m_inFlight set while the chain lasts.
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
#include <QWaitCondition>

#include <deque>

namespace {

const QString DesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString RemoteDesktopInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");

} // namespace

class PortalInputCalls::Sender
{
public:
    Sender()
    {
        m_thread.setObjectName(QStringLiteral("portal input"));
        m_thread.start();
        m_context = std::make_unique<QObject>();
        m_context->moveToThread(&m_thread);
    }

    ~Sender()
    {
        {
            // What is queued (the releases of releaseAll, say) still goes out.
            QMutexLocker lock(&m_mutex);
            const QDeadlineTimer deadline(DrainMs);
            // Ends when sendNext finds the queue empty and wakes m_idle, or after DrainMs;
            // whatever is still queued at that point is discarded.
            while ((m_inFlight || !m_queue.empty()) && !deadline.hasExpired())
                m_idle.wait(&m_mutex, deadline);
            m_queue.clear();
            // Set under the lock, so any post from here on is ignored instead of queuing work for
            // a thread about to quit.
            m_closing = true;
        }
        m_thread.quit();
        m_thread.wait();
        // With its thread ended the context and any watcher left go here.
        m_context.reset();
    }

    void post(QDBusMessage message, int coalesceKey)
    {
        QMutexLocker lock(&m_mutex);
        if (m_closing)
            return;
        // Only the last entry is compared: in [move A, button, move B] a new move replaces B but
        // never A, so no move jumps over a press or release.
        if (coalesceKey != 0 && !m_queue.empty() && m_queue.back().coalesceKey == coalesceKey) {
            m_queue.back().message = std::move(message);
            return;
        }
        if (int(m_queue.size()) >= MaxQueued) {
            if (m_dropped++ == 0)
                QLOG_WARN() << "Portal input: the portal falls behind, input dropped";
            return;
        }
        m_queue.push_back({std::move(message), coalesceKey});
        // A running chain picks the new entry up when its current reply arrives, so sendNext never
        // runs twice at once.
        if (!m_inFlight) {
            m_inFlight = true;
            QMetaObject::invokeMethod(m_context.get(), [this] { sendNext(); }, Qt::QueuedConnection);
        }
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
        int coalesceKey = 0;
    };

    // On the sending thread, with m_inFlight set.
    void sendNext()
    {
        QDBusMessage message;
        {
            QMutexLocker lock(&m_mutex);
            if (m_queue.empty()) {
                m_inFlight = false;
                m_idle.wakeAll();
                return;
            }
            message = std::move(m_queue.front().message);
            m_queue.pop_front();
        }
        // A reply, an error or the ReplyTimeoutMs time-out each end in finished, which sends the
        // next call; the reply itself is not read.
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

QPointF PortalInputCalls::streamPoint(const QPoint &root) const
{
    const QPoint local = root - m_target.stream.position;
    const QSize size = m_target.stream.size;
    // An invalid size leaves the far bounds at the point itself, so only negatives are clamped;
    // with position (100, 0) and size 1920x1080, root (2100, 30) gives local (2000, 30) and then
    // (1919, 30).
    const int right = size.isValid() ? size.width() - 1 : local.x();
    const int bottom = size.isValid() ? size.height() - 1 : local.y();
    return QPointF(qBound(0, local.x(), qMax(0, right)), qBound(0, local.y(), qMax(0, bottom)));
}

void PortalInputCalls::send(const QString &method, const QVariantList &arguments, int coalesceKey)
{
    if (m_target.session.isEmpty())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(PortalRequest::Service, DesktopPath, RemoteDesktopInterface,
                                                       method);
    QVariantList all;
    all.reserve(arguments.size() + 2);
    all << QVariant::fromValue(QDBusObjectPath(m_target.session)) << QVariantMap();
    all << arguments;
    call.setArguments(all);
    m_sender->post(std::move(call), coalesceKey);
}

quint64 PortalInputCalls::dropped() const
{
    return m_sender->dropped();
}
