#include "AudioRecorder.h"

#include "AudioDevices.h"
#include "DataFolder.h"
#include "EngineSettings.h"
#include "LoopbackCapture.h"
#include "PulseMainLoop.h"
#include "QsLog.h"
#include "SavedAudioState.h"

#include <QDir>
#include <QThread>

#include <cstring>

namespace {
constexpr int IdlePollMs = 2;
const char *const ClientName = "Castwell";
} // namespace

AudioRecorder::AudioRecorder()
    : AudioRecorder(defaultStateFile())
{
}

AudioRecorder::AudioRecorder(const QString &stateFile)
    : m_stateFile(stateFile)
{
}

AudioRecorder::~AudioRecorder() = default;

QString AudioRecorder::defaultStateFile()
{
    return QDir(dataFolderPath()).filePath(QLatin1String(SavedAudioState::FileName));
}

void AudioRecorder::setCallback(void *user, PcmCallback callback)
{
    m_user = user;
    m_callback = callback;
}

void AudioRecorder::stop()
{
    m_stop.store(1);
}

void AudioRecorder::run()
{
    // The stop flag is not cleared here: a stop that came before the run
    // began must still end it.
    prepare();
    if (!m_userDevice.isEmpty())
        capture();
    restore();
}

bool AudioRecorder::restoreLeftOver(AudioDevices &devices, const QString &stateFile)
{
    return SavedAudioState::restoreLeftOver(devices, stateFile);
}

void AudioRecorder::prepare()
{
    m_pulse = std::make_unique<PulseMainLoop>();
    m_noServer = !m_pulse->connect(ClientName);
    if (m_noServer)
        return;
    m_devices = std::make_unique<AudioDevices>(*m_pulse);
    restoreLeftOver(*m_devices, m_stateFile);

    m_userDevice = m_devices->defaultRenderEndpoint();
    if (m_userDevice.isEmpty())
        return;
    m_savedMute = m_devices->muteState(m_userDevice);
    // Written before anything changes, so a crash from here on is undone.
    if (!SavedAudioState{m_userDevice, m_savedMute}.save(m_stateFile))
        QLOG_WARN() << "Cannot keep the sound device state in" << m_stateFile;
    // The server's monitor of a muted device records silence, so the device
    // that is captured (no cable found, or the cable was already the
    // default) is never muted.
    const QString cable = m_devices->switchDefaultEndpoint();
    m_muteUserDevice = !cable.isEmpty() && cable != m_userDevice;
    if (m_muteUserDevice && m_devices->muteState(m_userDevice) == 0)
        m_devices->setMute(m_userDevice, true);
}

void AudioRecorder::setUserDeviceMute(bool mute)
{
    if (!m_devices || !m_muteUserDevice)
        return;
    const int state = m_devices->muteState(m_userDevice);
    if (state >= 0 && state != int(mute))
        m_devices->setMute(m_userDevice, mute);
}

void AudioRecorder::applySoundSetting()
{
    const int setting = readAudioOutputSetting();
    if (setting == m_lastSoundSetting)
        return;
    m_lastSoundSetting = setting;
    setUserDeviceMute(setting == 1);
    QLOG_DEBUG() << "SetMute false";
}

QByteArray AudioRecorder::firstTwoChannels(const unsigned char *pcm, int bytes, int channels)
{
    const int inFrame = channels * 4;
    const int frames = channels > 0 ? bytes / inFrame : 0;
    QByteArray out(frames * 8, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i)
        std::memcpy(out.data() + i * 8, pcm + i * inFrame, 8);
    return out;
}

void AudioRecorder::capture()
{
    AudioOutputDevice device;
    const QString current = m_devices->defaultRenderEndpoint();
    if (current.isEmpty() || !m_devices->endpoint(current, &device))
        return;
    LoopbackCapture loopback(*m_pulse);
    if (!loopback.open(device.monitorSource, device.sampleRate, device.channels))
        return;
    const int bits = LoopbackCapture::BitsPerSample;
    QLOG_DEBUG() << QString::asprintf("AudioRecorder::nChannels %d, nSamplesPerSec %d , wBitsPerSample %d, nAvgBytesPerSec %d\n",
                                      device.channels, device.sampleRate, bits,
                                      device.sampleRate * device.channels * bits / 8)
                        .toLatin1()
                        .constData();
    // Applied at once too: a quiet device may deliver no packet for a while,
    // and the real device must not stay muted when the sound is meant for
    // the PC.
    applySoundSetting();

    QByteArray packet;
    while (m_stop.load() == 0) {
        const int read = loopback.read(&packet);
        if (read < 0)
            break;
        if (read == 0) {
            QThread::msleep(IdlePollMs);
            continue;
        }
        int channels = loopback.channels();
        if (channels > 2) {
            packet = firstTwoChannels(reinterpret_cast<const unsigned char *>(packet.constData()), packet.size(),
                                      channels);
            channels = 2;
        }
        applySoundSetting();
        if (m_callback && !packet.isEmpty() && m_lastSoundSetting != 0) {
            m_sampleRate.store(loopback.sampleRate());
            m_channels.store(channels);
            m_packetBytes.store(packet.size());
            if (m_callback(m_user, reinterpret_cast<const unsigned char *>(packet.constData()), packet.size(),
                           loopback.sampleRate(), channels)
                < 0)
                break;
        }
    }
}

void AudioRecorder::restore()
{
    if (m_userDevice.isEmpty())
        return;
    // The server may have gone and come back during the run: restore over a
    // fresh connection then.
    if (!m_pulse->isReady()) {
        m_devices.reset();
        m_pulse = std::make_unique<PulseMainLoop>();
        if (!m_pulse->connect(ClientName)) {
            QLOG_WARN() << "Sound devices not restored: no sound server; kept for the next start";
            return;
        }
        m_devices = std::make_unique<AudioDevices>(*m_pulse);
    }
    SavedAudioState{m_userDevice, m_savedMute}.putBack(*m_devices, m_stateFile);
    m_userDevice.clear();
}
