#pragma once

#include <QDBusContext>
#include <QDBusMessage>
#include <QMutex>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QThread>

// Stands in for the desktop's screen saver. Silent, it takes the Inhibit
// calls and answers none until told to.
class FakeScreenSaver : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls();
    void clear();
    void setSilent(bool silent);
    // Answers the Inhibit calls held back so far with the next cookies.
    void answerHeldBack();

public slots:
    uint Inhibit(const QString &application, const QString &reason);
    void UnInhibit(uint cookie);

private:
    QMutex m_mutex;
    QStringList m_calls;
    uint m_cookie = 40;
    bool m_silent = false;
    QList<QDBusMessage> m_heldBack;
};

// A private session bus (dbus-daemon) for this process, with a fake screen
// saver on it that serves from a thread of its own; DBUS_SESSION_BUS_ADDRESS
// names it, so it must start before the process's first session bus use.
class FakeSessionBus
{
public:
    ~FakeSessionBus();
    // Empty when it started, else why not.
    QString start();
    // Publishes the screen saver under path.
    bool publish(const QString &path);
    void unpublish(const QString &path);
    FakeScreenSaver *saver() { return m_saver; }

private:
    QProcess m_daemon;
    QThread m_serviceThread;
    FakeScreenSaver *m_saver = nullptr;
};
