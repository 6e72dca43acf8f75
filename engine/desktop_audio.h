#pragma once

#include "WorkerLife.h"

#include <QHostAddress>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <memory>

class AudioRecorder;
class QUdpSocket;
class desktop_audio_encoder;

// The audio channel of one connection: the loopback recorder runs on this
// worker's thread, a second thread encodes to AAC-ELD, and every frame goes
// to the receiver's data port as one UDP datagram.
class desktop_audio : public QObject
{
    Q_OBJECT
public:
    desktop_audio(const QString &ip, int dataPort);
    ~desktop_audio() override;

    // Returns once the body has begun capturing (at most StartWaitMs).
    void start();
    // Returns after the body has ended; at once when it already has.
    void stop();

    // From the encoder thread.
    void sendAudio(const unsigned char *bytes, int length);
    void closeSocket();
    int recorderPacketBytes() const;
    int recorderSampleRate() const;
    int recorderChannels() const;

    // The recorder's PcmCallback (user = the worker).
    static int onPcm(void *user, const unsigned char *pcm, int bytes, int sampleRate, int channels);

    quint16 sequence() const { return m_sequence.load(); }

    static constexpr int StartWaitMs = 1000;
    static constexpr int SendBufferBytes = 1024;

signals:
    // On the worker's thread, once a run ends: no sound server answered.
    void soundServerMissing();

public slots:
    void doWork();

private:
    desktop_audio_encoder *m_encoder = nullptr;
    // Guards m_recorder between the body and stop(), so stop never reaches
    // a recorder the body has deleted.
    mutable QMutex m_recorderLock;
    AudioRecorder *m_recorder = nullptr;
    QHostAddress m_address;
    // Used only on the encoder thread, which creates it with its first datagram.
    std::unique_ptr<QUdpSocket> m_socket;
    int m_dataPort;
    std::atomic<quint16> m_sequence{0};
    // The thread and its run and stop flags; last, so that it ends the
    // routine before any member the routine uses goes.
    WorkerLife m_flags;
};
