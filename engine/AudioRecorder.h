#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

class AudioDevices;
class PulseMainLoop;

// Receives every captured packet: interleaved 32-bit float samples, at most
// two channels. A negative result ends the capture.
using PcmCallback = int (*)(void *user, const unsigned char *pcm, int bytes, int sampleRate, int channels);

// Captures what the PC plays. For the run it makes the virtual audio cable
// the default output (so applications play into it and the real device
// stays quiet) and mutes the user's real device while /other/sound_enable is
// 1; when the run ends both are put back. What it changed is kept in a file
// in the data folder until then, so that a run that never ended (a crash) is
// undone at the next start.
class AudioRecorder
{
public:
    AudioRecorder();
    explicit AudioRecorder(const QString &stateFile);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder &) = delete;
    AudioRecorder &operator=(const AudioRecorder &) = delete;

    // Before run().
    void setCallback(void *user, PcmCallback callback);
    // Blocks for the whole capture; returns when stopped or on an error,
    // with the devices as they were.
    void run();
    // From any thread.
    void stop();
    // After run(): no sound server answered, so nothing was captured.
    bool foundNoServer() const { return m_noServer; }

    // The last delivered packet's figures (0 before the first one).
    int packetBytes() const { return m_packetBytes.load(); }
    int sampleRate() const { return m_sampleRate.load(); }
    int channels() const { return m_channels.load(); }

    // Puts back what the state file says a former run left changed; true
    // when there was nothing to do or it was done.
    static bool restoreLeftOver(AudioDevices &devices, const QString &stateFile);
    static QString defaultStateFile();

    // Keeps the first two channels of every frame of 32-bit samples.
    static QByteArray firstTwoChannels(const unsigned char *pcm, int bytes, int channels);

private:
    void prepare();
    void capture();
    void restore();
    void applySoundSetting();
    void setUserDeviceMute(bool mute);

    QString m_stateFile;
    std::unique_ptr<PulseMainLoop> m_pulse;
    std::unique_ptr<AudioDevices> m_devices;
    QString m_userDevice;
    int m_savedMute = -1;
    bool m_muteUserDevice = false;
    void *m_user = nullptr;
    PcmCallback m_callback = nullptr;
    std::atomic<int> m_stop{0};
    std::atomic<int> m_packetBytes{0};
    std::atomic<int> m_sampleRate{0};
    std::atomic<int> m_channels{0};
    int m_lastSoundSetting = -1;
    bool m_noServer = false;
};
