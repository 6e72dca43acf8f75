/*
 * Runs one connection's audio capture on a worker thread. doWork creates the recorder and an
 * encoder thread, then blocks in the recorder's run. The recorder's callback, onPcm, queues PCM
 * into the encoder. The encoder thread reads the packet size, rate and channels through the locked
 * accessors, and sends each frame back through sendAudio, which creates the UDP socket on first
 * use. m_recorderLock is shared by the body, those accessors and the stop waker, so the recorder
 * is reached only while it exists.
 */
#include "desktop_audio.h"

#include "AudioDatagram.h"
#include "AudioRecorder.h"
#include "EngineSettings.h"
#include "QsLog.h"
#include "desktop_audio_encoder.h"

#include <QThread>
#include <QUdpSocket>

namespace {
constexpr int SettleMs = 50;
} // namespace

desktop_audio::desktop_audio(const QString &ip, int dataPort)
    : m_address(ip)
    , m_dataPort(dataPort)
    , m_flags(*this, QThread::HighestPriority)
{
    // The recorder's run blocks for the whole capture.
    m_flags.addWaker([this] {
        // Checking and stopping under the lock keeps the body from deleting the recorder in
        // between. A null recorder is covered by the body's stopRequested check.
        QMutexLocker recorderLock(&m_recorderLock);
        if (m_recorder)
            m_recorder->stop();
    });
}

desktop_audio::~desktop_audio() = default;

void desktop_audio::start()
{
    m_flags.start(StartWaitMs);
}

void desktop_audio::stop()
{
    m_flags.stop();
}

void desktop_audio::doWork()
{
    auto *recorder = new AudioRecorder;
    {
        QMutexLocker recorderLock(&m_recorderLock);
        // The recorder is published only under the lock and is deleted only after it has been
        // unpublished.
        m_recorder = recorder;
    }
    // The encoder exists before any callback can arrive, so onPcm finds it.
    m_encoder = new desktop_audio_encoder(this);
    m_encoder->start();
    QThread::msleep(SettleMs);
    m_flags.begin();

    // A stop that came before the recorder existed must still end the run.
    if (!m_flags.stopRequested()) {
        recorder->setCallback(this, &desktop_audio::onPcm);
        recorder->run();
        if (recorder->foundNoServer())
            emit soundServerMissing();
    }

    // The recorder's run has returned by now, so nothing pushes any more. The encoder's run closes
    // the socket as it ends.
    m_encoder->stop();
    delete m_encoder;
    m_encoder = nullptr;
    {
        QMutexLocker recorderLock(&m_recorderLock);
        m_recorder = nullptr;
    }
    delete recorder;
    m_flags.end();
}

// Rate and channels are ignored here, and the result is always 0. PCM is queued only while the
// audio output setting is nonzero.
int desktop_audio::onPcm(void *user, const unsigned char *pcm, int bytes, int, int)
{
    auto *self = static_cast<desktop_audio *>(user);
    if (readAudioOutputSetting() != 0 && self->m_encoder)
        self->m_encoder->push(pcm, bytes);
    return 0;
}

int desktop_audio::recorderPacketBytes() const
{
    QMutexLocker lock(&m_recorderLock);
    // Without a recorder these accessors return 0, which the encoder treats as not ready.
    return m_recorder ? m_recorder->packetBytes() : 0;
}

int desktop_audio::recorderSampleRate() const
{
    QMutexLocker lock(&m_recorderLock);
    return m_recorder ? m_recorder->sampleRate() : 0;
}

int desktop_audio::recorderChannels() const
{
    QMutexLocker lock(&m_recorderLock);
    return m_recorder ? m_recorder->channels() : 0;
}

void desktop_audio::sendAudio(const unsigned char *bytes, int length)
{
    if (!m_socket) {
        m_socket = std::make_unique<QUdpSocket>();
        // Options need the socket that binding creates.
        m_socket->bind(QHostAddress(m_address.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6
                                                                                           : QHostAddress::AnyIPv4),
                       0);
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SendBufferBytes);
    }
    // The counter is copied out and whatever the send leaves in the copy is stored back, so
    // sequence() can read it from other threads.
    quint16 sequence = m_sequence.load();
    ::sendAudio(*m_socket, m_address, quint16(m_dataPort), sequence, bytes, length);
    m_sequence.store(sequence);
}

void desktop_audio::closeSocket()
{
    // The next sendAudio would create a fresh socket.
    m_socket.reset();
}
