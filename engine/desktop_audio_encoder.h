#pragma once

#include "desktop_thread.h"

#include <QByteArray>
#include <QMutex>

class desktop_audio;

// The audio encoder thread of one cast: takes the captured PCM queued by the
// recorder's thread, encodes it to AAC-ELD and hands every frame to its
// owner for sending.
class desktop_audio_encoder : public desktop_thread
{
    Q_OBJECT
public:
    explicit desktop_audio_encoder(desktop_audio *owner);

    // From the capture thread.
    void push(const unsigned char *bytes, int length);

    static constexpr int InputCapacity = 65536;
    static constexpr int OutputCapacity = 65536;
    static constexpr int IdlePollMs = 20;

public slots:
    void run() override;

private:
    QMutex m_queueLock;
    QByteArray m_queue;
    desktop_audio *m_owner;
};
