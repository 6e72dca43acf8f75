#pragma once

#include <QByteArray>
#include <QSize>

// The preferred mode an EDID announces: the first detailed timing of its
// base block, in pixels and millimetres.
struct EdidMode
{
    QSize pixels;
    QSize millimetres;

    bool isValid() const { return !pixels.isEmpty(); }

    // Invalid (empty) for anything that is not an EDID base block with its
    // header, a correct checksum and a detailed timing in descriptor 1.
    static EdidMode preferred(const QByteArray &edid);
};
