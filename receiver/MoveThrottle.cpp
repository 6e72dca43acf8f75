/*
 * Holds one process-wide throttle; the unsigned difference of ticks stays correct when the counter
 * wraps.
 */
#include "MoveThrottle.h"

MoveThrottle &MoveThrottle::shared()
{
    static MoveThrottle throttle;
    return throttle;
}

bool MoveThrottle::allow(quint32 now)
{
    if (!lastMove) {
        lastMove = now;
        return false;
    }
    if (quint32(now - *lastMove) < MinGapMs)
        return false;
    lastMove = now;
    return true;
}
