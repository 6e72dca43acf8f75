#pragma once

#include <QList>
#include <QString>

class PulseMainLoop;

// One output device of the sound server (a sink).
struct AudioOutputDevice {
    QString id;   // the sink name
    QString name; // its description, the friendly name shown to users
    QString monitorSource;
    int sampleRate = 0;
    int channels = 0;
    bool muted = false;
};

// The system's output devices: which one is the default, switching the
// default, and the mute state of one device. Every call talks to the server
// through the given connection; an empty id or -1 means "not available".
class AudioDevices
{
public:
    explicit AudioDevices(PulseMainLoop &pulse);

    // The id of the current default output, empty when there is none.
    QString defaultRenderEndpoint();
    QList<AudioOutputDevice> activeRenderEndpoints();
    bool endpoint(const QString &id, AudioOutputDevice *device);

    // Makes the virtual cable (see virtualEndpointIndex) the default output;
    // returns its id, or an empty text when there is no such device.
    QString switchDefaultEndpoint();
    bool setDefaultEndpoint(const QString &id);
    bool restoreDefaultEndpoint(const QString &id) { return setDefaultEndpoint(id); }

    // 1 muted, 0 not, -1 unknown.
    int muteState(const QString &id);
    bool setMute(const QString &id, bool mute);

    // The first device whose friendly name, lower-cased, holds "virtual audio
    // cable", failing that "castwell"; -1 for none.
    static int virtualEndpointIndex(const QList<AudioOutputDevice> &devices);

private:
    PulseMainLoop &m_pulse;
};
