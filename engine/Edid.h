#pragma once

#include <QByteArray>

// The EDID the virtual monitor is plugged in with: 256 bytes, one EDID 1.3
// base block of a 1920 x 1080 at 60 Hz display ("IPS234", 510 x 290 mm) with
// its checksum, then 128 zero bytes (no extension block).
QByteArray virtualMonitorEdid();
