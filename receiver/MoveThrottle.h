#pragma once

#include <QtGlobal>

#include <optional>

// Lets a drag's moves through at most about sixty times a second. The time
// of the last move let through is shared by every preview of the process;
// the very first move only starts the clock.
class MoveThrottle
{
public:
    static constexpr quint32 MinGapMs = 16;

    static MoveThrottle &shared();

    // True when the move at now (ms of the monotonic tick counter) may go;
    // only a move that goes moves the stored time on.
    bool allow(quint32 now);

private:
    std::optional<quint32> lastMove;
};
