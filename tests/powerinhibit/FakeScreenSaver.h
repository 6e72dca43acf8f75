#pragma once

#include <QDBusContext>
#include <QDBusMessage>
#include <QMutex>
#include <QObject>
#include <QStringList>

// Stands in for the desktop's screen saver. Silent, it takes the Inhibit
// calls and answers none until told to.
class FakeScreenSaver : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // The bus connection it serves on, and answers held-back calls on.
    static QString connectionName();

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
