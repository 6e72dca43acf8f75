#pragma once

#include <QByteArray>

#include <vector>

// AAC-ELD encoding of captured sound (libfdk-aac, loaded at run time where
// it is installed): 44100 Hz stereo,
// 192 kbit/s, 480-sample frames, raw access units. Input of any rate and
// channel count is resampled to 16-bit stereo first. A context is used by
// one thread at a time.
struct AudioEncoder;

// Never null; an encoder that failed to open produces no output.
AudioEncoder *openAudioEncoder();

// samples: interleaved 32-bit float PCM, byteCount bytes at inputSampleRate
// and inputChannels (either may be 0 bytes to only drain frames left over).
// Complete frames are appended back to back to destination while they fit
// in capacity; *outLength (set to 0 by the caller) grows by their bytes.
// Sound that would not fit stays queued for the next call, so a caller that
// passes a small destination calls again with no samples until *outLength
// stays 0. frameSizes, if given, receives the size of every frame appended.
void encodeAudioSamples(AudioEncoder *encoder, const unsigned char *samples, int byteCount, unsigned char *destination,
                        int capacity, int *outLength, int inputSampleRate, int inputChannels,
                        std::vector<int> *frameSizes = nullptr);

// Accepts null.
void closeAudioEncoder(AudioEncoder *encoder);

bool audioEncoderIsOpen(const AudioEncoder *encoder);
// The AudioSpecificConfig a decoder needs (not sent to the receiver, which
// knows the format from the session).
QByteArray audioEncoderSpecificConfig(const AudioEncoder *encoder);
// Resampled bytes waiting for a complete frame.
int audioEncoderQueuedBytes(const AudioEncoder *encoder);

constexpr int AudioSampleRate = 44100;
constexpr int AudioChannels = 2;
constexpr int AudioBitrate = 192000;
constexpr int AudioFrameSamples = 480;
constexpr int AudioFrameBytes = AudioChannels * AudioFrameSamples * 2;
// The most one frame can take (6144 bits per channel).
constexpr int AudioMaxFrameBytes = 768 * AudioChannels;
