#pragma once

#include <QSize>
#include <QString>

// The encoder settings of group Video in "Kestro.ini" (current directory),
// with their defaults. Products are computed in 64 bits and clamped so that
// no setting can overflow what the encoder takes.
struct VideoSettings {
    int frameRate = 20;
    qint64 bitrate = 0;
    int gopSize = 0;
    int keyintMin = 17;
    float qblur = 0.5f;
    float qcompress = 0.5f;
    float rcMaxRateFactor = 1.0f;
    float rcBufferSizeFactor = 2.0f;

    // primary: the primary screen's size, for the bitrate rule.
    static VideoSettings load(const QString &iniPath, const QSize &primary);
    int frameIntervalMs() const { return 1000 / frameRate; }
};
