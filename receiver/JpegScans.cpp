#include "JpegScans.h"

#include <algorithm>

namespace {
constexpr uchar MarkerByte = 0xFF;
constexpr uchar StartOfImage = 0xD8;
constexpr uchar EndOfImage = 0xD9;
constexpr uchar StartOfScan = 0xDA;
constexpr uchar FirstRestart = 0xD0;
constexpr uchar Temporary = 0x01;
constexpr uchar StuffedZero = 0x00;

// Markers that stand alone, without a length after them: the restarts
// 0xD0 to 0xD7, the start of the image right after them, and TEM.
bool standsAlone(uchar marker)
{
    return marker == Temporary || (marker >= FirstRestart && marker <= StartOfImage);
}
} // namespace

int JpegScans::count(const QByteArray &jpeg, int limit)
{
    const auto *bytes = reinterpret_cast<const uchar *>(jpeg.constData());
    const int size = jpeg.size();
    int scans = 0;
    int at = 0;
    while (at < size && scans <= limit) {
        if (bytes[at] != MarkerByte) {
            ++at;
            continue;
        }
        // Fill bytes before a marker are more 0xFF.
        while (at < size && bytes[at] == MarkerByte)
            ++at;
        if (at >= size)
            break;
        const uchar marker = bytes[at++];
        // 0xFF 0x00 is a data byte of a scan, not a marker.
        if (marker == StuffedZero || standsAlone(marker))
            continue;
        if (marker == EndOfImage)
            break;
        if (marker == StartOfScan)
            ++scans;
        if (at + 2 > size)
            break;
        const int length = (bytes[at] << 8) | bytes[at + 1];
        // A decoder skips a segment by its length, the two length bytes
        // included, and reads a shorter one as empty. A scan's data follows
        // its header and is passed over by the search above.
        at += std::max(length, 2);
    }
    return scans;
}
