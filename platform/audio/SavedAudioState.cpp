/*
 * Remembers the default sound output and its mute state in a small JSON file, so a later run can
 * put back what an earlier run left switched.
 */
#include "SavedAudioState.h"

#include "AudioDevices.h"
#include "PulseMainLoop.h"
#include "QsLog.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

bool SavedAudioState::save(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile writes a temporary file and commit() replaces the target, so a crash never leaves
    // a half-written state.
    const QJsonObject object{{QStringLiteral("defaultOutput"), defaultOutput}, {QStringLiteral("muted"), muted}};
    file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return file.commit();
}

bool SavedAudioState::load(const QString &path, SavedAudioState *state)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject object = QJsonDocument::fromJson(file.read(4096)).object();
    state->defaultOutput = object.value(QStringLiteral("defaultOutput")).toString();
    // Anything but -1, 0 or 1, e.g. 2, becomes -1, unknown, and putBack then leaves mute alone.
    state->muted = object.value(QStringLiteral("muted")).toInt(-1);
    if (state->muted < -1 || state->muted > 1)
        state->muted = -1;
    return !state->defaultOutput.isEmpty();
}

void SavedAudioState::remove(const QString &path)
{
    QFile::remove(path);
}

bool SavedAudioState::putBack(AudioDevices &devices, const QString &stateFile) const
{
    bool done = true;
    if (muted >= 0 && devices.muteState(defaultOutput) != muted)
        done = devices.setMute(defaultOutput, muted == 1);
    if (devices.defaultRenderEndpoint() != defaultOutput)
        done = devices.restoreDefaultEndpoint(defaultOutput) && done;
    // A device that has gone cannot be put back; keeping the file would only
    // retry it forever.
    AudioOutputDevice device;
    if (done || !devices.endpoint(defaultOutput, &device))
        remove(stateFile);
    return done;
}

bool SavedAudioState::restoreLeftOver(AudioDevices &devices, const QString &stateFile)
{
    SavedAudioState saved;
    // No readable state means nothing to restore, which counts as success.
    if (!load(stateFile, &saved))
        return true;
    QLOG_INFO() << "Restoring the sound output left switched by the last run:" << saved.defaultOutput;
    return saved.putBack(devices, stateFile);
}

bool SavedAudioState::restoreLeftOver(const QString &stateFile)
{
    SavedAudioState saved;
    if (!load(stateFile, &saved))
        return true;
    // Only a saved state makes this connect to the server.
    PulseMainLoop pulse;
    if (!pulse.connect("Castwell"))
        return false;
    AudioDevices devices(pulse);
    return restoreLeftOver(devices, stateFile);
}
