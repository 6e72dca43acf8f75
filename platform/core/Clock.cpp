#include "Clock.h"

#include <ctime>

// Monotonic milliseconds, cut to 32 bits, so the value wraps about every 49.7 days.
quint32 tickCountMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return quint32(quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u);
}
