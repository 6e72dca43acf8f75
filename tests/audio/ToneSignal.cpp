/*
 * Produces test sine tones, both as raw interleaved float samples in memory and as a 16-bit PCM
 * stereo WAV file written in one go.
 */
#include "ToneSignal.h"

#include <QFile>
#include <QtEndian>

#include <cmath>

QByteArray toneFloat(double hz, int sampleRate, int channels, int frames, int startFrame, float amplitude)
{
    QByteArray out(frames * channels * 4, Qt::Uninitialized);
    auto *samples = reinterpret_cast<float *>(out.data());
    for (int i = 0; i < frames; ++i) {
        // The phase comes from startFrame + i, so calls whose startFrame advances by the frames
        // already made continue one unbroken sine. Every channel gets the same sample, and the
        // floats are stored in host byte order.
        const float v = amplitude * float(std::sin(2 * M_PI * hz * double(startFrame + i) / sampleRate));
        for (int c = 0; c < channels; ++c)
            samples[i * channels + c] = v;
    }
    return out;
}

bool writeToneWav(const QString &path, double hz, int sampleRate, double seconds)
{
    const int frames = int(seconds * sampleRate);
    const quint32 dataBytes = quint32(frames) * 4;
    QByteArray wav;
    auto u32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    auto u16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    wav.append("RIFF");
    // The RIFF size counts everything after these eight bytes: the 36 header bytes that follow
    // plus the data. For example, 44100 Hz for 60 s is 2,646,000 frames, or 10,584,000 data bytes.
    u32(36 + dataBytes);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(2);
    u32(quint32(sampleRate));
    // Byte rate and block align both use 4 bytes per frame: two channels of 16 bits each.
    u32(quint32(sampleRate) * 4);
    u16(4);
    u16(16);
    wav.append("data");
    u32(dataBytes);
    for (int i = 0; i < frames; ++i) {
        // An amplitude of 12000 out of 32767 leaves headroom; left and right get the same value.
        const auto v = qint16(std::lround(12000 * std::sin(2 * M_PI * hz * i / sampleRate)));
        u16(quint16(v));
        u16(quint16(v));
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}
