/*
 * Encodes one cast's audio on its own thread. push appends captured PCM to a locked byte queue
 * from the capture thread. run opens the encoder and keeps reading the owner's recorder
 * parameters. When the queue holds at least one chunk, it drains whole chunks, encodes each one
 * and sends every frame through the owner. While the recorder is missing or the queue is short,
 * run sleeps IdlePollMs. When the worker stops, run closes the owner's socket on this thread, the
 * only one that uses it.
 */
#include "desktop_audio_encoder.h"

#include "AudioEncoder.h"
#include "desktop_audio.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {
// The encoder is closed on every exit from run, including an exception.
struct EncoderCloser {
    void operator()(AudioEncoder *encoder) const { closeAudioEncoder(encoder); }
};
} // namespace

desktop_audio_encoder::desktop_audio_encoder(desktop_audio *owner)
    : m_owner(owner)
{
}

void desktop_audio_encoder::push(const unsigned char *bytes, int length)
{
    QMutexLocker lock(&m_queueLock);
    // The queue has no cap and keeps growing while run is idle.
    m_queue.append(reinterpret_cast<const char *>(bytes), length);
}

void desktop_audio_encoder::run()
{
    std::unique_ptr<AudioEncoder, EncoderCloser> encoder(openAudioEncoder());
    std::vector<unsigned char> input(InputCapacity);
    std::vector<unsigned char> output(OutputCapacity);
    std::vector<int> frameSizes;
    while (isWorking()) {
        const int rate = m_owner->recorderSampleRate();
        const int channels = m_owner->recorderChannels();
        int chunk = m_owner->recorderPacketBytes();
        // Whole sample frames only, and never more than the input area.
        if (channels > 0)
            chunk = qMin(chunk, InputCapacity - InputCapacity % (channels * 4));
        {
            QMutexLocker lock(&m_queueLock);
            // A missing recorder shows up as zeros, so this single test covers it and a short
            // queue.
            if (chunk <= 0 || rate <= 0 || channels <= 0 || m_queue.size() < chunk) {
                lock.unlock();
                QThread::msleep(IdlePollMs);
                continue;
            }
        }
        // Drains every whole chunk before reading the parameters again. A remainder shorter than a
        // chunk waits for more PCM.
        for (;;) {
            {
                QMutexLocker lock(&m_queueLock);
                if (m_queue.size() < chunk)
                    break;
                std::memcpy(input.data(), m_queue.constData(), size_t(chunk));
                // The lock covers only the copy, so push is not blocked during encoding.
                m_queue.remove(0, chunk);
            }
            int length = 0;
            frameSizes.clear();
            encodeAudioSamples(encoder.get(), input.data(), chunk, output.data(), OutputCapacity, &length, rate,
                               channels, &frameSizes);
            // One datagram per frame: raw access units carry no length, so a
            // receiver can only tell frames apart by their datagrams.
            const unsigned char *frame = output.data();
            for (int size : frameSizes) {
                // frameSizes lists the frames in order. frame walks through output by each size.
                m_owner->sendAudio(frame, size);
                frame += size;
            }
        }
    }
    m_owner->closeSocket();
}
