#pragma once

#include "StopCheck.h"
#include "UniqueFd.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

class PortalSessionWatch;
class QDBusConnection;

// A screen cast session of the desktop portal (org.freedesktop.portal.
// ScreenCast), the way a Wayland session lets a program see the screen:
// the portal asks the user (or takes a restore token from an earlier
// approval) and hands out PipeWire streams. The session is closed when the
// object goes. Every wait runs in steps that ask the stop check (which may
// be empty). Use from one thread at a time.
//
// startRemoteDesktop makes the same session a remote desktop one
// (org.freedesktop.portal.RemoteDesktop): input devices and the screen cast
// in one session and one dialog; inputTarget() then hands the injectors
// what they need to send input into it (PortalInputInjector,
// PortalTouchInjector), on any thread, for as long as this object lives.
//
// A restore token the portal refuses (one that is not its own) is dropped
// and the start goes on with the dialog; tokenRefused() then says so, for
// the caller to forget it. A token longer than the portal's own (a UUID) is
// neither passed nor handed out. While the session starts and once it runs,
// the portal leaving the bus or closing the session ends it (endReason()).
class PortalScreenCast
{
public:
    enum class Source { Monitor = 1, Window = 2 };
    enum class Result {
        Started,
        Refused,     // the user said no
        Failed,      // the portal ended the request or left, or Start brought no stream
        TimedOut,    // the portal did not answer a call, or the user the dialog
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

    // Input devices of a remote desktop session (the portal's bits).
    enum Device : uint { Keyboard = 1, Pointer = 2, Touchscreen = 4 };
    static constexpr uint AllDevices = Keyboard | Pointer | Touchscreen;

    // A copy of what input into a started remote desktop session needs:
    // the session's handle, the devices the user granted and the stream
    // that pointer and touch positions refer to. Plain data, safe to hand to
    // another thread; the calls it leads to fail (harmlessly, unseen) once
    // the session is closed.
    struct InputTarget
    {
        QString session;
        uint devices = 0;
        Stream stream;

        bool has(Device device) const { return !session.isEmpty() && (devices & device); }
    };

    // Each call that needs no user's answer gets this long.
    static constexpr int CallTimeoutMs = 10000;
    // More streams than this are ignored.
    static constexpr int MaxStreams = 16;
    // The portal's restore tokens are UUIDs in text.
    static constexpr int MaxRestoreTokenChars = 36;

    // On the session bus.
    PortalScreenCast();
    ~PortalScreenCast();
    PortalScreenCast(const PortalScreenCast &) = delete;
    PortalScreenCast &operator=(const PortalScreenCast &) = delete;

    // Creates the session, selects one source of the kind and starts it.
    // With a restore token from an earlier start the portal may skip its
    // dialog; otherwise Start waits up to startTimeoutMs for the user.
    Result start(Source source, const QString &restoreToken, const StopCheck &stop, int startTimeoutMs);
    // The same as a remote desktop session: asks for the devices (those the
    // portal offers of them; none offered is Unavailable) and one source of
    // the kind, one dialog for both. The portal's remote desktop version 1
    // (GNOME 43) neither takes nor gives a restore token, and a screen
    // cast's persist mode is refused on such a session: the dialog comes
    // every time and restoreToken() stays empty. From version 2 the token
    // goes with the device selection. GNOME's dialog has the input behind a
    // switch "Allow remote interaction" that is off at first: Share with it
    // off is Started with devices() 0, a screen cast without input. A stop
    // or time-out while the dialog is up closes the request before the
    // session (a remote desktop session's Close alone left GNOME 43's
    // dialog on the screen).
    Result startRemoteDesktop(Source source, uint devices, const QString &restoreToken, const StopCheck &stop,
                              int startTimeoutMs);

    const std::vector<Stream> &streams() const { return m_streams; }
    // The token for the next start (empty when the portal gave none).
    QString restoreToken() const { return m_restoreToken; }
    // Whether the portal refused the restore token of the last start (or it
    // was too long to pass): it is good for nothing any more.
    bool tokenRefused() const { return m_tokenRefused; }
    // Why the desktop ended the started session (its Closed signal, the
    // portal gone); empty while it goes on. Takes the bus's notices that
    // wait on this thread.
    QString endReason();
    CursorMode cursorMode() const { return m_cursorMode; }
    // Whether the last start was a remote desktop one, and the devices its
    // Start granted (Device bits; 0 otherwise).
    bool isRemoteDesktop() const { return m_remoteDesktop; }
    uint devices() const { return m_devices; }
    // For the injectors: empty session unless a remote desktop start
    // succeeded; the stream is the first (the monitor's).
    InputTarget inputTarget() const;
    // The PipeWire connection that can see the session's streams; invalid on failure.
    UniqueFd openPipeWireRemote(const StopCheck &stop);
    // What went wrong last, for the log.
    QString error() const { return m_error; }

private:
    // Started when the portal has a screen cast interface.
    Result readProperties(const QString &interface, const StopCheck &stop, QVariantMap *properties);
    Result readProperties(const StopCheck &stop);
    Result begin(Source source, uint devices, const QString &restoreToken, const StopCheck &stop, int startTimeoutMs);
    Result beginOnce(Source source, uint devices, const QString &restoreToken, const StopCheck &stop,
                     int startTimeoutMs);
    // The portal's steps, in their order; each Started or why not in m_error.
    Result checkOffer(Source source, uint *devices, const StopCheck &stop);
    Result createSession(const QString &sessionInterface, const StopCheck &stop);
    Result selectDevices(const QVariant &session, uint devices, const QString &restoreToken, const StopCheck &stop);
    Result selectSources(const QVariant &session, Source source, const QString &restoreToken, const StopCheck &stop);
    Result startSession(const QString &sessionInterface, const QVariant &session, const StopCheck &stop,
                        int startTimeoutMs);
    Result request(const QString &interface, const QString &method, const QVariantList &arguments,
                   QVariantMap options, const StopCheck &stop, int timeoutMs, QVariantMap *results);
    bool readStreams(const QVariantMap &results);
    void close();

    std::unique_ptr<QDBusConnection> m_bus;
    QString m_session;
    std::unique_ptr<PortalSessionWatch> m_watch;
    // Once CreateSession has answered: from then on an abandoned request is
    // ended by closing the session alone.
    bool m_sessionOpen = false;
    uint m_version = 0;
    uint m_sourceTypes = 0;
    uint m_cursorModes = 0;
    uint m_remoteVersion = 0;
    uint m_deviceTypes = 0;
    bool m_remoteDesktop = false;
    uint m_devices = 0;
    CursorMode m_cursorMode = CursorMode::Default;
    std::vector<Stream> m_streams;
    QString m_restoreToken;
    bool m_tokenRefused = false;
    // Set by a request that a refused restore token failed.
    bool m_tokenFailed = false;
    QString m_error;
};
