/*
 * Queries and changes the sound server's sinks by issuing one asynchronous request at a time under
 * the loop lock and blocking in PulseMainLoop::finish until it ends. Each request gets a struct on
 * the stack as its user data; the callbacks fill it and signal the loop, and finish does not
 * return before the operation has ended, so the struct outlives every callback. Several methods
 * build on others: switchDefaultEndpoint lists sinks, picks one and makes it the default, and
 * muteState goes through endpoint.
 */
#include "AudioDevices.h"

#include "PulseMainLoop.h"
#include "QsLog.h"

#include <pulse/introspect.h>

namespace {

struct SinkQuery {
    PulseMainLoop *pulse;
    QList<AudioOutputDevice> devices;
};

// Called once per sink with eol 0, then once more with eol set and no sink; each call wakes the
// waiter, which then checks the operation's state.
void onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *user)
{
    auto *query = static_cast<SinkQuery *>(user);
    if (eol == 0 && info) {
        AudioOutputDevice device;
        device.id = QString::fromUtf8(info->name);
        device.name = QString::fromUtf8(info->description ? info->description : info->name);
        device.monitorSource = QString::fromUtf8(info->monitor_source_name ? info->monitor_source_name : "");
        device.sampleRate = int(info->sample_spec.rate);
        device.channels = int(info->sample_spec.channels);
        device.muted = info->mute != 0;
        query->devices.append(device);
    }
    query->pulse->signal();
}

struct ServerQuery {
    PulseMainLoop *pulse;
    QString defaultSink;
};

void onServerInfo(pa_context *, const pa_server_info *info, void *user)
{
    auto *query = static_cast<ServerQuery *>(user);
    if (info && info->default_sink_name)
        query->defaultSink = QString::fromUtf8(info->default_sink_name);
    query->pulse->signal();
}

struct Outcome {
    PulseMainLoop *pulse;
    bool success = false;
};

void onSuccess(pa_context *, int success, void *user)
{
    auto *outcome = static_cast<Outcome *>(user);
    outcome->success = success != 0;
    outcome->pulse->signal();
}

} // namespace

AudioDevices::AudioDevices(PulseMainLoop &pulse)
    : m_pulse(pulse)
{
}

QString AudioDevices::defaultRenderEndpoint()
{
    ServerQuery query{&m_pulse, {}};
    PulseMainLoop::Lock lock(m_pulse);
    if (!m_pulse.finish(pa_context_get_server_info(m_pulse.context(), &onServerInfo, &query)))
        return QString();
    // The server names a default even when that sink has gone; only a sink
    // that exists is a device.
    SinkQuery sinks{&m_pulse, {}};
    const QByteArray name = query.defaultSink.toUtf8();
    // An empty default name is never sent to the server, and an empty result means the named sink
    // is gone; either way the id is empty.
    if (name.isEmpty()
        || !m_pulse.finish(pa_context_get_sink_info_by_name(m_pulse.context(), name.constData(), &onSinkInfo, &sinks))
        || sinks.devices.isEmpty())
        return QString();
    return query.defaultSink;
}

QList<AudioOutputDevice> AudioDevices::activeRenderEndpoints()
{
    SinkQuery query{&m_pulse, {}};
    PulseMainLoop::Lock lock(m_pulse);
    if (!m_pulse.finish(pa_context_get_sink_info_list(m_pulse.context(), &onSinkInfo, &query)))
        return {};
    return query.devices;
}

bool AudioDevices::endpoint(const QString &id, AudioOutputDevice *device)
{
    SinkQuery query{&m_pulse, {}};
    const QByteArray name = id.toUtf8();
    PulseMainLoop::Lock lock(m_pulse);
    // An empty id fails at once, without asking the server.
    if (name.isEmpty()
        || !m_pulse.finish(pa_context_get_sink_info_by_name(m_pulse.context(), name.constData(), &onSinkInfo, &query))
        || query.devices.isEmpty())
        return false;
    *device = query.devices.first();
    return true;
}

int AudioDevices::virtualEndpointIndex(const QList<AudioOutputDevice> &devices)
{
    // Words are tried in order across all devices: with names "Speakers", "<second word> Out" and
    // "Virtual Audio Cable", index 2 wins although index 1 matches the second word.
    for (const char *word : {"virtual audio cable", "castwell"}) {
        for (int i = 0; i < devices.size(); ++i) {
            if (devices.at(i).name.toLower().contains(QLatin1String(word)))
                return i;
        }
    }
    return -1;
}

QString AudioDevices::switchDefaultEndpoint()
{
    const QList<AudioOutputDevice> devices = activeRenderEndpoints();
    const int index = virtualEndpointIndex(devices);
    // Empty when no such device exists or the server refuses; each step takes and releases the
    // lock on its own.
    if (index < 0 || !setDefaultEndpoint(devices.at(index).id))
        return QString();
    return devices.at(index).id;
}

bool AudioDevices::setDefaultEndpoint(const QString &id)
{
    QLOG_DEBUG() << "set Audio output device name is " << id;
    Outcome outcome{&m_pulse};
    const QByteArray name = id.toUtf8();
    PulseMainLoop::Lock lock(m_pulse);
    // Needs both the operation to end as done and the server to report success.
    return m_pulse.finish(pa_context_set_default_sink(m_pulse.context(), name.constData(), &onSuccess, &outcome))
        && outcome.success;
}

int AudioDevices::muteState(const QString &id)
{
    AudioOutputDevice device;
    if (!endpoint(id, &device))
        return -1;
    return device.muted ? 1 : 0;
}

bool AudioDevices::setMute(const QString &id, bool mute)
{
    Outcome outcome{&m_pulse};
    const QByteArray name = id.toUtf8();
    PulseMainLoop::Lock lock(m_pulse);
    return m_pulse.finish(
               pa_context_set_sink_mute_by_name(m_pulse.context(), name.constData(), mute ? 1 : 0, &onSuccess, &outcome))
        && outcome.success;
}
