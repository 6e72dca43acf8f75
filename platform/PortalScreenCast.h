#pragma once

#include "UniqueFd.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class QDBusConnection;

// A screen cast session of the desktop portal (org.freedesktop.portal.
// ScreenCast), the way a Wayland session lets a program see the screen:
// the portal asks the user (or takes a restore token from an earlier
// approval) and hands out PipeWire streams. The session is closed when the
// object goes. Every wait runs in steps that ask the stop check (which may
// be empty). Use from one thread at a time.
class PortalScreenCast
{
public:
    using StopCheck = std::function<bool()>;
    enum class Source { Monitor = 1, Window = 2 };
    enum class Result {
        Started,
        Refused,     // the user said no
        Failed,      // the portal ended the request, or Start brought no stream
        TimedOut,
        Stopped,
        Unavailable, // no portal, no screen cast, or not this kind of source
    };
    // How the pointer comes: drawn into the pictures, or beside them as
    // stream metadata for the consumer to draw.
    enum class CursorMode { Default = 0, Hidden = 1, Embedded = 2, Metadata = 4 };

    struct Stream
    {
        quint32 nodeId = 0;
        QPoint position; // in the compositor's layout; unset for windows
        QSize size;
    };

    // Each call that needs no user's answer gets this long.
    static constexpr int CallTimeoutMs = 10000;
    // More streams than this are ignored.
    static constexpr int MaxStreams = 16;

    // On the session bus.
    PortalScreenCast();
    ~PortalScreenCast();
    PortalScreenCast(const PortalScreenCast &) = delete;
    PortalScreenCast &operator=(const PortalScreenCast &) = delete;

    // Creates the session, selects one source of the kind and starts it.
    // With a restore token from an earlier start the portal may skip its
    // dialog; otherwise Start waits up to startTimeoutMs for the user.
    Result start(Source source, const QString &restoreToken, const StopCheck &stop, int startTimeoutMs);

    const std::vector<Stream> &streams() const { return m_streams; }
    // The token for the next start (empty when the portal gave none).
    QString restoreToken() const { return m_restoreToken; }
    CursorMode cursorMode() const { return m_cursorMode; }
    // The PipeWire connection that can see the session's streams; invalid on failure.
    UniqueFd openPipeWireRemote(const StopCheck &stop);
    // What went wrong last, for the log.
    QString error() const { return m_error; }

private:
    // Started when the portal has a screen cast interface.
    Result readProperties(const StopCheck &stop);
    Result request(const QString &method, const QVariantList &arguments, QVariantMap options,
                   const StopCheck &stop, int timeoutMs, QVariantMap *results);
    bool readStreams(const QVariantMap &results);
    void close();

    std::unique_ptr<QDBusConnection> m_bus;
    QString m_session;
    // Once CreateSession has answered: from then on an abandoned request is
    // ended by closing the session alone.
    bool m_sessionOpen = false;
    uint m_version = 0;
    uint m_sourceTypes = 0;
    uint m_cursorModes = 0;
    CursorMode m_cursorMode = CursorMode::Default;
    std::vector<Stream> m_streams;
    QString m_restoreToken;
    QString m_error;
};
