#pragma once

#include <QColor>

// The colours of the "blue" style sheet, so pictures and widgets match.
namespace ArtPalette {

inline QColor panel() { return QColor(0x20, 0x24, 0x2F); }
inline QColor panelEdge() { return QColor(255, 255, 255, 0x1C); }
inline QColor toolbar() { return QColor(70, 70, 70, 160); }
inline QColor accent() { return QColor(0x1B, 0xB7, 0xB5); }
inline QColor accentDeep() { return QColor(0x0F, 0x7D, 0xBE); }
inline QColor accentSoft() { return QColor(0x1B, 0xB7, 0xB5, 44); }
// Picture buttons stand on the dark panels, and so does the preview's title
// bar: against #20242F this reads at about 5:1.
inline QColor glyph() { return QColor(0x8F, 0x96, 0xA3); }
inline QColor glyphLight() { return QColor(255, 255, 255, 0xD0); }
inline QColor ring() { return QColor(255, 255, 255, 0x80); }

} // namespace ArtPalette
