#pragma once

#include <QObject>
#include <QPointF>
#include <QString>

#include <optional>

// The compositor's own remote desktop session with a screen cast of its
// monitor (org.gnome.Mutter.RemoteDesktop and .ScreenCast, no dialog):
// its stream shows the test what the screen really holds, and its pointer
// clicks answer the portal's dialog as a user would.
class MutterSession : public QObject
{
    Q_OBJECT
public:
    MutterSession() = default;
    ~MutterSession() override;

    // Starts both sessions and waits for the stream's node. False with the
    // reason in *why.
    bool start(QString *why);
    quint32 nodeId() const { return m_node; }

    // Screen coordinates of the monitor.
    bool movePointer(const QPointF &at);
    // Moves the pointer a pixel and back to where this session last put
    // it (nothing before the first move): the compositor paints the screen again and its streams send a
    // picture of what it shows, which mutter 43 does not do for a picture
    // it dropped (no free buffer in a stream whose consumer is late) until
    // the screen changes.
    bool nudge();
    // Moves there, presses the left button and lets go about 100 ms later:
    // a press and release in the same instant does not select a list row.
    bool click(const QPointF &at);
    // Presses and releases a key by its evdev code (1 is Escape).
    bool tapKey(quint32 keycode);

private slots:
    void onStreamAdded(uint node);

private:
    bool callRemote(const QString &method, const QVariantList &arguments, QString *why = nullptr);

    QString m_remoteSession;
    QString m_castSession;
    QString m_stream;
    quint32 m_node = 0;
    std::optional<QPointF> m_pointer;
};
