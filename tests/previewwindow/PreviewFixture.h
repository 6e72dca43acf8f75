#pragma once

#include "ReceiverSimulator.h"
#include "desktop_preview.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QWindow;

// One preview window with a plain widget for the main window, previewing a
// simulated receiver; mouse input goes in as the window system delivers it,
// to the widget under the pointer.
class PreviewFixture
{
public:
    PreviewFixture();

    // Starts the simulator and the preview, and waits for both.
    bool start(const QStringList &simArgs = {"--preview", "320x240"});

    template<typename T>
    T *child(const char *name) const
    {
        T *found = preview.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    QLabel *imageLabel() const;

    void press(QPoint at);
    void release(QPoint at);
    // Waits out the event sender's move throttle first.
    void moveTo(QPoint at);

    // Everything the receiver got on its control text channel, with or
    // without the (throttled) touch moves.
    QList<QByteArray> received() const;
    QList<QByteArray> receivedWithoutMoves() const;
    // Sends Home after the gesture and waits for that many messages:
    // once the key is in, so is everything before it.
    bool drain(int messages);

    static QByteArray touch(int type, int x, int y);
    static const QByteArray Back;
    static const QByteArray Home;

    // In this order, so that the preview's workers stop before the
    // simulator goes.
    std::unique_ptr<ReceiverSimulator> sim;
    QWidget mainWindow;
    desktop_preview preview;

private:
    QWindow *window();
};
