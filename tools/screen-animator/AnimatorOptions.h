#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

// The command line of screen-animator:
//   screen-animator scroll|noise|quadrants|solid COLOR
//       [--fps N] [--rect WxH+X+Y | --monitor N] [--seconds N]
struct AnimatorOptions
{
    enum class Mode { Scroll, Noise, Solid, Quadrants };

    Mode mode = Mode::Scroll;
    uint32_t colour = 0;   // solid mode, 0x00RRGGBB
    int fps = 30;
    QRect rect;            // root coordinates; empty: the whole screen
    int monitor = -1;      // index in the RandR monitor list, -1: none given
    int seconds = 0;       // 0: until killed

    // Fills the options from the arguments; false with a message in error.
    bool parse(const QStringList &arguments, QString *error);
};
