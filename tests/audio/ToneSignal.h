#pragma once

#include <QByteArray>
#include <QString>

// A sine tone as interleaved 32-bit float samples, the capture format.
QByteArray toneFloat(double hz, int sampleRate, int channels, int frames, int startFrame = 0, float amplitude = 0.5f);

// A 16-bit stereo WAV file of a sine tone, for a player.
bool writeToneWav(const QString &path, double hz, int sampleRate, double seconds);
