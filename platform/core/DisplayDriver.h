#pragma once

#include <QByteArray>

#include <memory>

// The name the virtual monitor's display device carries once plugged in.
inline constexpr char VirtualDisplayDeviceName[] = "ZizazarOroze10 Device";

// The virtual display driver: plugs a virtual monitor, described by its EDID,
// in and out. The plugged-in state lives with the driver, not in the caller.
class DisplayDriver
{
public:
    enum class Result {
        Accepted,
        Missing,     // no driver on this display
        Refused,     // the driver turned the request down
        NotInjected, // refused: the display cannot take another monitor (an X
                     // screen that cannot grow, a server that will not add it)
    };

    virtual ~DisplayDriver() = default;
    // Plugging in a monitor that is plugged in already adds nothing and is accepted.
    virtual Result plugIn(const QByteArray &edid) = 0;
    // Accepted as well when nothing is plugged in.
    virtual Result plugOut() = 0;

};
