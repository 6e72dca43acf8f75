/*
 * Watches one portal session for its end. The constructor subscribes to the session's Closed
 * signal and to the bus's NameOwnerChanged for the portal's name, and each slot records a reason.
 * endReason then delivers the notices queued for this object before reading that reason.
 */
#include "PortalSessionWatch.h"

#include <QCoreApplication>

namespace {

const QString SessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString BusService = QStringLiteral("org.freedesktop.DBus");
const QString BusPath = QStringLiteral("/org/freedesktop/DBus");

} // namespace

PortalSessionWatch::PortalSessionWatch(const QDBusConnection &bus, const QString &service, const QString &session)
    : m_bus(bus)
    , m_service(service)
    , m_session(session)
{
    m_bus.connect(m_service, m_session, SessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));
    // Filtered on the signal's first argument, so only changes of the portal's own name arrive
    // here.
    m_bus.connect(BusService, BusPath, BusService, QStringLiteral("NameOwnerChanged"), {m_service}, QString(), this,
                  SLOT(onOwnerChanged(QString, QString, QString)));
}

PortalSessionWatch::~PortalSessionWatch()
{
    // Disconnected with exactly the arguments used to connect, since the bus matches them to find
    // the subscription.
    m_bus.disconnect(m_service, m_session, SessionInterface, QStringLiteral("Closed"), this, SLOT(onClosed()));
    m_bus.disconnect(BusService, BusPath, BusService, QStringLiteral("NameOwnerChanged"), {m_service}, QString(),
                     this, SLOT(onOwnerChanged(QString, QString, QString)));
}

QString PortalSessionWatch::endReason()
{
    // The bus hands its signals to this thread as posted events.
    QCoreApplication::sendPostedEvents(this);
    return m_endReason;
}

void PortalSessionWatch::onClosed()
{
    // The first reason recorded stays; a later notice never overwrites it.
    if (m_endReason.isEmpty())
        m_endReason = QStringLiteral("the portal closed the session");
}

// A portal started anew knows nothing of our session.
void PortalSessionWatch::onOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner)
{
    // An empty old owner means the name was just taken, not lost. An empty new owner means the
    // portal left; both set means it was replaced.
    if (name == m_service && !oldOwner.isEmpty() && m_endReason.isEmpty())
        m_endReason = newOwner.isEmpty() ? QStringLiteral("the screen cast portal ended")
                                         : QStringLiteral("the screen cast portal was replaced");
}
