#pragma once

#include <QByteArray>

// Counts the scans of a JPEG from its markers alone, before any decoder
// sees it. A progressive decoder makes a pass over the whole declared
// picture for every scan, and an empty scan is 14 bytes, so a few kilobytes
// can ask for minutes of decoding that no size limit prevents.
class JpegScans
{
public:
    // The start-of-scan markers up to the end of the picture, counting
    // stopped at limit + 1. The markers are found as a decoder finds them:
    // between segments and in the scan data, every byte up to the next
    // marker is passed over, so junk there hides no scan from the count.
    static int count(const QByteArray &jpeg, int limit);
};
