#pragma once

#include <QtGlobal>

// Milliseconds of the monotonic clock, wrapping as a 32-bit counter; the
// stand-in for the system's tick counters. Differences are taken unsigned.
quint32 tickCountMs();
