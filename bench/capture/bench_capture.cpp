// Prints the time one frame of each grabber takes on the current display and
// how many changed frames a second the desktop grabber delivers while
// screen-animator scrolls the screen at 60 frames a second.
#include "ImageGrabber.h"
#include "ScreenTopology.h"
#include "ShmGrabber.h"
#include "XcbConnection.h"
#include "XcbReply.h"
#include "desktop_dxgicapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Samples per measurement; with 300, print reads the median at index 150 and p95 at index 285 of
// the sorted times.
constexpr int Frames = 300;

struct Stats
{
    std::vector<double> ms;
    // Sorts in place, then reports the mean, element size/2 and element size*95/100; it is reached
    // only after a loop has stored all Frames samples.
    void print(const char *what)
    {
        std::sort(ms.begin(), ms.end());
        double sum = 0;
        for (double v : ms)
            sum += v;
        std::printf("%-44s mean %6.2f ms  median %6.2f ms  p95 %6.2f ms\n", what, sum / ms.size(), ms[ms.size() / 2],
                    ms[ms.size() * 95 / 100]);
    }
};

// Damages one pixel, so that the next shared-memory capture need not wait.
void touch(const XcbConnection &connection, xcb_gcontext_t gc, int i)
{
    xcb_connection_t *c = connection.get();
    // Multiplying by an odd constant modulo 2^32 and keeping the low 24 bits gives each i below
    // 2^24 its own colour, so successive frames always change the pixel.
    const uint32_t colour = uint32_t(i) * 2654435761u & 0xFFFFFF;
    xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
    // For i below 1000 both coordinates equal i, so the 300 touches walk down the diagonal from
    // the top-left corner.
    const xcb_rectangle_t r{int16_t(i % 1900), int16_t(i % 1000), 1, 1};
    xcb_poly_fill_rectangle(c, connection.screen()->root, gc, 1, &r);
    // Waiting for this reply makes the server handle the fill first, since it answers requests in
    // order, so the drawing falls outside the timed capture.
    xcbReply(xcb_get_input_focus_reply, c, xcb_get_input_focus(c));
}

void benchShm(bool drawCursor)
{
    XcbConnection painter;
    const xcb_gcontext_t gc = xcb_generate_id(painter.get());
    xcb_create_gc(painter.get(), gc, painter.screen()->root, 0, nullptr);
    ShmGrabber grabber(MonitorChoice::Primary);
    grabber.setDrawCursor(drawCursor);
    QRect area;
    // A failed query or an empty area ends this measurement with a message and no statistics.
    if (grabber.outputRect(&area) != ShmGrabber::Status::Ok || area.isEmpty()) {
        std::printf("shared memory: not available\n");
        return;
    }
    // Four bytes for each pixel of the monitor area.
    std::vector<unsigned char> frame(size_t(area.width()) * area.height() * 4);
    Stats stats;
    for (int i = 0; i < Frames; ++i) {
        touch(painter, gc, i);
        // The timer starts after touch, so only getFrame is measured.
        QElapsedTimer t;
        t.start();
        if (grabber.getFrame(frame.data(), area) != ShmGrabber::Status::Ok) {
            std::printf("shared memory: capture failed\n");
            return;
        }
        stats.ms.push_back(t.nsecsElapsed() / 1e6);
    }
    stats.print(drawCursor ? "shared memory, pointer drawn" : "shared memory, no pointer");
    xcb_free_gc(painter.get(), gc);
}

void benchImage(bool drawCursor)
{
    XcbConnection connection;
    ImageGrabber grabber(connection.screen()->root, MonitorChoice::Primary);
    std::vector<unsigned char> frame(size_t(grabber.size().width()) * grabber.size().height() * 4);
    Stats stats;
    for (int i = 0; i < Frames; ++i) {
        QElapsedTimer t;
        t.start();
        // A failed grab prints a message and returns without statistics.
        if (!grabber.grab(frame.data(), drawCursor)) {
            std::printf("protocol: capture failed\n");
            return;
        }
        stats.ms.push_back(t.nsecsElapsed() / 1e6);
    }
    stats.print(drawCursor ? "protocol get-image, pointer drawn" : "protocol get-image, no pointer");
}

// The video worker asks for the capture size on every pass.
void benchCaptureSize()
{
    const WindowHandle root = XcbConnection().screen()->root;
    Stats stats;
    for (int i = 0; i < Frames; ++i) {
        QElapsedTimer t;
        t.start();
        // The result is discarded; only the call's duration counts.
        captureSize(root);
        stats.ms.push_back(t.nsecsElapsed() / 1e6);
    }
    stats.print("capture size (settings read + RandR query)");
}

void benchAgainstAnimator()
{
    QProcess animator;
    animator.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screen-animator")),
                   {QStringLiteral("scroll"), QStringLiteral("--fps"), QStringLiteral("60")});
    // Any output from the animator within 5 s is taken to mean it is running.
    if (!animator.waitForReadyRead(5000)) {
        std::printf("screen-animator did not start\n");
        return;
    }
    desktop_dxgicapture grabber(XcbConnection().screen()->root);
    int changed = 0;
    QElapsedTimer t;
    t.start();
    std::vector<unsigned char> last;
    // Captures back to back for 5 s; a null frame is skipped without being counted.
    while (t.elapsed() < 5000) {
        unsigned char *frame = grabber.capture();
        if (!frame)
            continue;
        const size_t size = size_t(grabber.bufferSize());
        // A frame counts as changed when its size or any byte differs from the last kept frame;
        // the first frame of non-zero size always counts because last starts empty.
        if (last.size() != size || !std::equal(last.begin(), last.end(), frame)) {
            ++changed;
            last.assign(frame, frame + size);
        }
    }
    // Changes per second of elapsed time: for example, 250 changed frames over 5.0 s print 50.0.
    std::printf("desktop grabber vs scroll at 60 fps: %.1f changed frames/s\n", changed / (t.elapsed() / 1000.0));
    animator.kill();
    // Waiting after kill reaps the animator before the program moves on.
    animator.waitForFinished();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Set before any grabber runs, because the settings read in captureSize finds settings.ini
    // through the data folder, which depends on the application name.
    QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
    // A temporary connection only tests whether a display can be reached.
    if (!XcbConnection().isValid()) {
        std::printf("no X display\n");
        return 1;
    }
    benchShm(false);
    benchShm(true);
    benchImage(false);
    benchImage(true);
    benchCaptureSize();
    benchAgainstAnimator();
    return 0;
}
