#pragma once

#include <QProcess>
#include <QString>

// The test's view of the private sound server, through pactl and paplay.
namespace pulse {

QString speakers();
QString virtualCable();

QString defaultSink();
bool setDefaultSink(const QString &sink);
// 1 muted, 0 not, -1 unknown.
int sinkMute(const QString &sink);
bool setSinkMute(const QString &sink, bool mute);

// Plays a file into the default sink until the player is killed.
class Player
{
public:
    ~Player();
    bool start(const QString &wavPath);

private:
    QProcess m_process;
};

} // namespace pulse
