// screen-animator: paints the root window (or an area of it) through MIT-SHM,
// a moving page or noise at a given rate, or known colours that stay. Prints
// "ready" once the first picture is on screen.
#include "AnimatorOptions.h"
#include "FramePainter.h"
#include "Monitors.h"
#include "ShmCanvas.h"
#include "XcbConnection.h"

#include <QCoreApplication>

#include <cstdio>
#include <ctime>

namespace {

// Adds ns to a normalised time and carries whole seconds. For example, tv_nsec 900000000 plus
// 200000000 gives one more second and tv_nsec 100000000. It expects ns >= 0 and tv_nsec below
// 1000000000.
timespec addNanoseconds(timespec t, long long ns)
{
    const long long total = t.tv_nsec + ns;
    t.tv_sec += time_t(total / 1000000000);
    t.tv_nsec = long(total % 1000000000);
    return t;
}

// Strict order: equal times are not before each other.
bool before(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AnimatorOptions options;
    QString error;
    if (!options.parse(app.arguments(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }

    XcbConnection connection;
    if (!connection.isValid()) {
        std::fprintf(stderr, "screen-animator: cannot open the display\n");
        return 1;
    }
    QRect area = options.rect;
    // A monitor index takes precedence over --rect. An index past the list ends with 2, like other
    // argument errors.
    if (options.monitor >= 0) {
        const Monitors monitors(connection);
        if (options.monitor >= monitors.count()) {
            std::fprintf(stderr, "screen-animator: no monitor %d\n", options.monitor);
            return 2;
        }
        area = monitors.rootRect(monitors.list()[options.monitor]);
    }
    // Neither option was given, or the monitor's rect is empty, so the whole root screen is used.
    if (area.isEmpty())
        area = QRect(0, 0, connection.screen()->width_in_pixels, connection.screen()->height_in_pixels);

    ShmCanvas canvas(connection, area);
    if (!canvas.isValid()) {
        std::fprintf(stderr, "screen-animator: MIT-SHM is not usable on this display\n");
        return 1;
    }
    FramePainter painter(options, area.size());

    // The integer interval drops the remainder: 30 fps gives 33333333 ns.
    const long long interval = 1000000000LL / options.fps;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    // With seconds 0 the end equals the start and is never checked.
    const timespec end = addNanoseconds(start, options.seconds * 1000000000LL);
    timespec due = start;
    for (int frame = 0;; ++frame) {
        // A static mode paints frame 0 only; after that the loop just sleeps until the end time or
        // a kill. The frame counter rises by one per pass, so after dropped frames the scroll
        // moves by ScrollStep, not by the time lost.
        if (frame == 0 || painter.isAnimated()) {
            painter.paint(canvas.pixels(), frame);
            if (!canvas.show())
                return 1;
        }
        if (frame == 0) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
        due = addNanoseconds(due, interval);
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Behind schedule: drop the missed frames instead of rushing.
        while (before(due, now))
            due = addNanoseconds(due, interval);
        // It returns before sleeping into a slot at or past the end. For example, with 2 seconds
        // at 30 fps, about 60 frames are shown.
        if (options.seconds > 0 && !before(due, end))
            return 0;
        // The absolute deadline keeps oversleeps from adding up across frames.
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
    }
}
