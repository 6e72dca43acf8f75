#pragma once

#include <QByteArray>

#include <memory>

// The virtual display driver: plugs a virtual monitor, described by its EDID,
// in and out. Backends are chosen once per process by create().
class DisplayDriver
{
public:
    virtual ~DisplayDriver() = default;
    // true when the driver accepted the request
    virtual bool plugIn(const QByteArray &edid) = 0;
    virtual bool plugOut() = 0;

    // The backend for this display.
    static std::unique_ptr<DisplayDriver> create();
};
