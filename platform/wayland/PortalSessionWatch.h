#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Hears the desktop end a portal session: the session's Closed signal (the
// user's "Stop sharing", the compositor closing the cast) and the portal
// leaving the bus. Its notices come through the events of the thread it was
// made on; endReason() takes those that wait first, so a thread that runs no
// event loop learns them too. Use on that one thread.
class PortalSessionWatch : public QObject
{
    Q_OBJECT
public:
    // session: the session's object path at the portal (service).
    PortalSessionWatch(const QDBusConnection &bus, const QString &service, const QString &session);
    ~PortalSessionWatch() override;
    PortalSessionWatch(const PortalSessionWatch &) = delete;
    PortalSessionWatch &operator=(const PortalSessionWatch &) = delete;

    // Why the session ended; empty while it goes on.
    QString endReason();
    // The same, without taking the notices that wait: for a wait that runs
    // the thread's events itself.
    QString endReasonSoFar() const { return m_endReason; }

private slots:
    void onClosed();
    void onOwnerChanged(const QString &name, const QString &oldOwner, const QString &newOwner);

private:
    QDBusConnection m_bus;
    QString m_service;
    QString m_session;
    QString m_endReason;
};
