#pragma once

#include <QString>

class AudioDevices;

// What a cast changed on the system's sound, kept in a small file while the
// cast runs: the default output it replaced and that device's mute state.
// A file still there at the next start means the last run ended before it
// could put them back.
struct SavedAudioState {
    QString defaultOutput;
    int muted = -1; // 1 muted, 0 not, -1 unknown

    bool save(const QString &path) const;
    static bool load(const QString &path, SavedAudioState *state);
    static void remove(const QString &path);

    // Puts this default output and mute state back; removes the file once
    // done (or once it can never be done: the device has gone).
    bool putBack(AudioDevices &devices, const QString &stateFile) const;
    // Puts back what a file left by an earlier run names; true when nothing
    // was left or it is undone.
    static bool restoreLeftOver(AudioDevices &devices, const QString &stateFile);
    // The same over a connection of its own to the sound server, for start-up.
    static bool restoreLeftOver(const QString &stateFile);

    static constexpr const char *FileName = "audio-devices.json";
};
