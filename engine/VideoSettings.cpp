/*
 * Reads the Video group of the given INI file and gives every missing, zero or negative setting
 * its default.
 */
#include "VideoSettings.h"

#include <QSettings>

#include <limits>

namespace {
constexpr qint64 MaxInt = std::numeric_limits<int>::max();

qint64 clampToInt(double value)
{
    // NaN and non-positive products give 0.
    if (!(value > 0))
        return 0;
    return value >= double(MaxInt) ? MaxInt : qint64(value);
}
} // namespace

VideoSettings VideoSettings::load(const QString &iniPath, const QSize &primary)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    VideoSettings s;
    const qint64 pixels = qint64(primary.width()) * primary.height();

    const float bitsPerPixel = ini.value(QStringLiteral("/Video/bitrate")).toFloat();
    if (bitsPerPixel > 0)
        s.bitrate = clampToInt(double(primary.width()) * double(bitsPerPixel) * double(primary.height()));
    else
        s.bitrate = pixels <= 1296000 ? qMin(pixels * 6, MaxInt) : 5767168;

    const int fps = ini.value(QStringLiteral("/Video/fps")).toInt();
    // A missing key reads as 0, so the rate falls back to 20.
    s.frameRate = fps < 1 ? 20 : fps;

    const int gop = ini.value(QStringLiteral("/Video/gop_size")).toInt();
    // For example 20 fps gives 864000; the product is capped at INT_MAX.
    s.gopSize = gop < 1 ? int(qMin(qint64(s.frameRate) * 43200, MaxInt)) : gop;

    const int keyint = ini.value(QStringLiteral("/Video/keyint_min")).toInt();
    s.keyintMin = keyint < 1 ? 17 : keyint;

    // Missing or unreadable keys read as 0 and so take the fallback.
    const auto positive = [&ini](const char *key, float fallback) {
        const float v = ini.value(QLatin1String(key)).toFloat();
        return v > 0 ? v : fallback;
    };
    s.qblur = positive("/Video/qblur", 0.5f);
    s.qcompress = positive("/Video/qcompress", 0.5f);
    s.rcMaxRateFactor = positive("/Video/rc_max_rate", 1.0f);
    s.rcBufferSizeFactor = positive("/Video/rc_buffer_size", 2.0f);
    return s;
}
