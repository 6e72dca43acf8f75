#pragma once

#include "DBusWait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

// One call to a desktop portal method that answers through a Request
// object: the method returns at once and the outcome comes later as the
// request's Response signal, possibly after a dialog. The signal is
// subscribed to before the call, at the path the portal derives from our
// bus name and the handle token, so an answer that comes quickly is not
// lost. A request still open when the wait ends or the object goes is
// closed, which also takes its dialog down, unless its owner closes the
// whole session instead. Use on one thread.
class PortalRequest : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Success,   // response 0
        Refused,   // response 1: the user cancelled
        Failed,    // response 2 or other: ended some other way
        CallFailed,// the method itself returned an error or no portal answered
        TimedOut,  // replyTimedOut() says which wait ran out
        Stopped,
    };

    static const QString Service;

    // How an abandoned request (stopped, timed out) is ended. Closing a
    // request and then its session made GNOME's portal backend (43) destroy
    // the dialog twice and crash at once, so that the next request went
    // unanswered; a request within a session leaves the ending to the
    // session's Close.
    enum class Abandon { CloseRequest, LeaveToSession };

    explicit PortalRequest(const QDBusConnection &bus, Abandon abandon = Abandon::CloseRequest);
    ~PortalRequest() override;
    PortalRequest(const PortalRequest &) = delete;
    PortalRequest &operator=(const PortalRequest &) = delete;

    // Goes into the call's options as "handle_token".
    QString token() const { return m_token; }
    // Sends call and waits for the reply, at most replyTimeoutMs (a negative
    // one: timeoutMs), and then the Response, all within timeoutMs; stop may
    // be empty. A portal that is there but lets the call's own time run out
    // (NoReply) is a time-out, not an absent portal.
    Outcome run(const QDBusMessage &call, const StopCheck &stop, int timeoutMs, int replyTimeoutMs = -1);
    // After TimedOut: whether it was the call's reply that did not come (the
    // portal did not answer), not the Response (the user did not).
    bool replyTimedOut() const { return m_replyTimedOut; }
    // The Response's results after Success.
    const QVariantMap &results() const { return m_results; }
    // Why the call failed, for the log.
    QString error() const { return m_error; }

    // Object path element the portal makes of a unique bus name (":1.42" -> "1_42").
    static QString senderElement(const QDBusConnection &bus);
    // A fresh token, valid as an object path element.
    static QString newToken();

private slots:
    void onResponse(uint response, const QVariantMap &results);

private:
    bool subscribe(const QString &path);
    void unsubscribe();
    void close();

    QDBusConnection m_bus;
    Abandon m_abandon;
    QString m_token;
    QString m_path;
    bool m_subscribed = false;
    bool m_open = false;
    bool m_answered = false;
    bool m_replyTimedOut = false;
    uint m_response = 2;
    QVariantMap m_results;
    QString m_error;
};
