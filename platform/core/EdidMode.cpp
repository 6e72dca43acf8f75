#include "EdidMode.h"

#include <numeric>

namespace {

constexpr int BlockSize = 128;
constexpr int Descriptor1 = 54;
const char Header[] = "\x00\xFF\xFF\xFF\xFF\xFF\xFF\x00";

int byteAt(const QByteArray &edid, int offset)
{
    return static_cast<unsigned char>(edid.at(offset));
}

// A 12-bit value: the low 8 bits in one byte, the high 4 in a nibble of another.
int twelveBits(const QByteArray &edid, int low, int high, bool upperNibble)
{
    const int nibble = upperNibble ? byteAt(edid, high) >> 4 : byteAt(edid, high) & 0x0F;
    return byteAt(edid, low) | nibble << 8;
}

} // namespace

EdidMode EdidMode::preferred(const QByteArray &edid)
{
    if (edid.size() < BlockSize || !edid.startsWith(QByteArray(Header, sizeof Header - 1)))
        return EdidMode();
    const int sum = std::accumulate(edid.cbegin(), edid.cbegin() + BlockSize, 0,
                                    [](int total, char b) { return total + static_cast<unsigned char>(b); });
    if (sum % 256 != 0)
        return EdidMode();
    // A display descriptor instead of a timing starts with a zero pixel clock.
    const int d = Descriptor1;
    if (byteAt(edid, d) == 0 && byteAt(edid, d + 1) == 0)
        return EdidMode();

    EdidMode mode;
    mode.pixels = QSize(twelveBits(edid, d + 2, d + 4, true), twelveBits(edid, d + 5, d + 7, true));
    mode.millimetres = QSize(twelveBits(edid, d + 12, d + 14, true), twelveBits(edid, d + 13, d + 14, false));
    return mode;
}
