// The virtual monitor on a headless GNOME session (run-test.sh's "wayland"
// flag): plugged in through the engine's own steps over the Wayland display
// driver, it is a second 1920x1080 monitor right of the primary as the
// compositor and Xwayland's RandR both report it; a native Wayland window
// made full screen on it shows in its pictures, which another thread takes;
// plugged out it is gone, and it plugs in again.
#include "ColourWindow.h"
#include "DisplayBackend.h"
#include "DisplayDriver.h"
#include "DisplayTopology.h"
#include "Edid.h"
#include "MutterDisplayConfig.h"
#include "RandrScreen.h"
#include "VirtualMonitor.h"
#include "VirtualMonitorStream.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

const QSize Size(1920, 1080);
const QRect Primary(0, 0, 1920, 1080);
const QRect Extended(1920, 0, 1920, 1080);
const QString Device = QString::fromLatin1(VirtualDisplayDeviceName);
// What the compositor's blending may change in a colour.
const int Tolerance = 3;
// For a loaded machine and a sanitized build; far beyond what it takes.
const int AppearMs = 30000;
const int PlugInWaitMs = 3000;

bool near(QRgb a, const QColor &b)
{
    return qAbs(qRed(a) - b.red()) <= Tolerance && qAbs(qGreen(a) - b.green()) <= Tolerance
        && qAbs(qBlue(a) - b.blue()) <= Tolerance;
}

QImage imageOf(const VirtualMonitorPicture &picture)
{
    // B, G, R, opaque in memory is Qt's 0xffRRGGBB.
    return QImage(picture.pixels.data(), picture.size.width(), picture.size.height(), picture.size.width() * 4,
                  QImage::Format_RGB32)
        .copy();
}

bool showsColours(const QImage &picture)
{
    if (picture.size() != Size)
        return false;
    for (int q = 0; q < 4; ++q) {
        const QPoint p = ColourWindow::quadrantCentre(q, Size) + QPoint(60, 60);
        if (!near(picture.pixel(p), ColourWindow::Colours[q]))
            return false;
    }
    return true;
}

QString describe(const VirtualMonitorStream::Picture &p, uint64_t taken)
{
    QString text = QStringLiteral("no colours; %1 pictures taken").arg(taken);
    if (p) {
        const QImage image = imageOf(*p);
        text += QStringLiteral(", newest %1x%2").arg(image.width()).arg(image.height());
        for (int q = 0; q < 4; ++q) {
            const QPoint at = ColourWindow::quadrantCentre(q, Size) + QPoint(60, 60);
            if (image.rect().contains(at))
                text += QStringLiteral(" %1").arg(image.pixel(at) & 0xffffff, 6, 16, QLatin1Char('0'));
        }
    }
    for (QScreen *s : QGuiApplication::screens())
        text += QStringLiteral("; screen %1 %2,%3").arg(s->name()).arg(s->geometry().x()).arg(s->geometry().width());
    return text;
}

QVector<QRect> compositorMonitors()
{
    QVector<MutterMonitor> monitors;
    QVector<QRect> rects;
    if (MutterDisplayConfig::currentMonitors(&monitors, 5000)) {
        for (const MutterMonitor &m : monitors)
            rects << m.geometry;
    }
    return rects;
}

QVector<QRect> xwaylandMonitors()
{
    QVector<QRect> rects;
    if (const std::unique_ptr<RandrScreen> screen = RandrScreen::open()) {
        for (const RandrMonitor &m : screen->monitors())
            rects << m.geometry;
    }
    std::sort(rects.begin(), rects.end(), [](const QRect &a, const QRect &b) { return a.x() < b.x(); });
    return rects;
}

QString text(const QVector<QRect> &rects)
{
    QStringList parts;
    for (const QRect &r : rects)
        parts << QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    return parts.join(QLatin1Char(' '));
}

#define COMPARE_RECTS(actual, expected)                                                                        \
    do {                                                                                                       \
        const QVector<QRect> a_ = (actual);                                                                    \
        const QVector<QRect> e_ = (expected);                                                                  \
        QVERIFY2(a_ == e_, qPrintable(QStringLiteral("%1, expected %2").arg(text(a_), text(e_))));             \
    } while (false)

bool waitFor(const std::function<bool()> &done, int timeoutMs = AppearMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

QScreen *screenAt(const QRect &geometry)
{
    for (QScreen *s : QGuiApplication::screens()) {
        if (s->geometry() == geometry)
            return s;
    }
    return nullptr;
}

// Takes the virtual monitor's pictures on a thread of its own, as the
// engine's video worker will, and keeps the newest.
class PictureTaker
{
public:
    PictureTaker()
        : m_thread([this] { run(); })
    {
    }
    ~PictureTaker()
    {
        m_stop = true;
        m_thread.join();
    }

    VirtualMonitorStream::Picture newest() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_newest;
    }
    uint64_t taken() const { return m_taken; }
    std::thread::id id() const { return m_thread.get_id(); }

private:
    void run()
    {
        uint64_t last = 0;
        while (!m_stop) {
            VirtualMonitorStream::Picture p
                = VirtualMonitorStream::instance().waitForPicture(last, 200, [this] { return m_stop.load(); });
            if (!p)
                continue;
            last = p->sequence;
            ++m_taken;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_newest = std::move(p);
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_taken{0};
    mutable std::mutex m_mutex;
    VirtualMonitorStream::Picture m_newest;
    std::thread m_thread;
};

} // namespace

class TestVirtualMonitorWayland : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void plugInShowsSecondMonitor();
    void windowShowsInPicturesOnAnotherThread();
    void plugOutRemovesMonitor();
    void plugInCutShortLeavesNothing();
    void plugsInAgain();
    void cleanupTestCase();

private:
    void plugIn();
    bool showWindowOnExtended();
    bool waitForColours(const PictureTaker &taker);

    std::unique_ptr<DisplayDriver> m_driver;
    std::unique_ptr<DisplayTopology> m_topology;
    std::unique_ptr<ColourWindow> m_window;
};

void TestVirtualMonitorWayland::initTestCase()
{
    QCOMPARE(chooseDisplayBackend(), DisplayBackendKind::Wayland);
    QCOMPARE(VirtualMonitorStream::mechanism(), VirtualMonitorStream::Mechanism::MutterScreenCast);
    m_driver = createDisplayDriver();
    m_topology = createDisplayTopology();
    COMPARE_RECTS(compositorMonitors(), (QVector<QRect>{Primary}));
    COMPARE_RECTS(xwaylandMonitors(), (QVector<QRect>{Primary}));
    // Nothing plugged in: the probe start-up makes finds a driver.
    QCOMPARE(plugOutVirtualMonitor(*m_driver, *m_topology), 1);
}

void TestVirtualMonitorWayland::plugIn()
{
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(plugInVirtualMonitor(*m_driver, *m_topology, PlugInWaitMs), 1);
    const qint64 ms = clock.elapsed();
    qInfo() << "plug-in until the compositor shows the monitor:" << ms << "ms";
    QVERIFY2(ms < 3000, qPrintable(QString::number(ms)));

    VirtualMonitorStream &stream = VirtualMonitorStream::instance();
    QVERIFY(stream.isPluggedIn());
    QCOMPARE(stream.geometry(), Extended);
    QVERIFY(!stream.connector().isEmpty());
    COMPARE_RECTS(compositorMonitors(), (QVector<QRect>{Primary, Extended}));

    // Right after a monitor came the compositor may take over a second to
    // answer; the engine's wait asks again, and so does the test.
    QVector<DisplayDevice> devices;
    QVERIFY(waitFor([&] { return m_topology->devices(&devices); }, 5000));
    QVector<QRect> deviceRects;
    for (const DisplayDevice &d : devices)
        deviceRects << d.geometry;
    COMPARE_RECTS(deviceRects, (QVector<QRect>{Primary, Extended}));
    const auto ours = std::find_if(devices.cbegin(), devices.cend(), [](const DisplayDevice &d) { return d.name == Device; });
    QVERIFY(ours != devices.cend());
    QCOMPARE(ours->geometry, Extended);
    QVERIFY(!ours->primary);

    // Xwayland follows the compositor's outputs a little later.
    QElapsedTimer xwayland;
    xwayland.start();
    QVERIFY2(waitFor([] { return xwaylandMonitors() == QVector<QRect>{Primary, Extended}; }, 5000),
             qPrintable(QStringLiteral("Xwayland RandR: %1 monitors").arg(xwaylandMonitors().size())));
    qInfo() << "Xwayland's RandR shows it" << xwayland.elapsed() << "ms later";

    // Plugging in again adds nothing: the same monitor stays. (What time it
    // takes is the compositor answering the layout questions.)
    const QString connector = stream.connector();
    clock.restart();
    QCOMPARE(plugInVirtualMonitor(*m_driver, *m_topology, PlugInWaitMs), 1);
    qInfo() << "plug-in while plugged in:" << clock.elapsed() << "ms";
    QVERIFY(clock.elapsed() < 1500);
    QCOMPARE(stream.connector(), connector);
    COMPARE_RECTS(compositorMonitors(), (QVector<QRect>{Primary, Extended}));
}

void TestVirtualMonitorWayland::plugInShowsSecondMonitor()
{
    plugIn();
}

// Pictures come only when the screen changes, and mutter 43 may leave the
// last frames of a window's appearing out; a repaint now and then brings a
// picture of what the screen holds.
bool TestVirtualMonitorWayland::waitForColours(const PictureTaker &taker)
{
    QElapsedTimer nudge;
    nudge.start();
    return waitFor([&] {
        const VirtualMonitorStream::Picture p = taker.newest();
        if (p && showsColours(imageOf(*p)))
            return true;
        if (nudge.elapsed() > 1000) {
            m_window->update();
            nudge.restart();
        }
        return false;
    });
}

bool TestVirtualMonitorWayland::showWindowOnExtended()
{
    if (!waitFor([] { return screenAt(Extended) != nullptr; }))
        return false;
    // Right after the output appears the compositor may still put a full
    // screen window on the primary (seen after plugging in again): a window
    // of its own each time, until one lands there.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        m_window = std::make_unique<ColourWindow>();
        m_window->setScreen(screenAt(Extended));
        m_window->setGeometry(Extended);
        m_window->showFullScreen();
        if (waitFor([this] { return m_window->screen()->geometry() == Extended && m_window->isExposed(); }, 1000)) {
            qInfo() << "window on the virtual monitor with attempt" << attempt;
            return true;
        }
        m_window.reset();
        QTest::qWait(200);
    }
    return false;
}

void TestVirtualMonitorWayland::windowShowsInPicturesOnAnotherThread()
{
    PictureTaker taker;
    QVERIFY(taker.id() != std::this_thread::get_id());
    QVERIFY2(showWindowOnExtended(), "no window on the virtual monitor");
    QVERIFY2(waitForColours(taker),
             "the window's colours never came to the taking thread");
    const VirtualMonitorStream::Picture shown = taker.newest();
    QCOMPARE(shown->size, Size);
    QCOMPARE(int(shown->pixels.size()), Size.width() * Size.height() * 4);

    // A changing screen: pictures flow to the taker.
    m_window->setAnimated(true);
    const uint64_t before = taker.taken();
    const uint64_t receivedBefore = VirtualMonitorStream::instance().picturesReceived();
    QElapsedTimer animated;
    animated.start();
    QTest::qWait(3000);
    const double seconds = animated.elapsed() / 1000.0;
    const uint64_t taken = taker.taken() - before;
    qInfo("pictures a second while animating: received %.1f, taken by the other thread %.1f",
          (VirtualMonitorStream::instance().picturesReceived() - receivedBefore) / seconds, taken / seconds);
    QVERIFY(taken >= 3);
    m_window->setAnimated(false);
    QVERIFY(waitForColours(taker));

    // A wait for a newer picture on a still screen ends with its stop.
    QTest::qWait(500);
    VirtualMonitorStream &stream = VirtualMonitorStream::instance();
    const VirtualMonitorStream::Picture newest = stream.newestPicture();
    QVERIFY(newest);
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!stream.waitForPicture(stream.picturesReceived(), 10000, [&] { return waited.elapsed() >= 300; }));
    qInfo() << "a stopped picture wait returned after" << waited.elapsed() << "ms";
    QVERIFY(waited.elapsed() < 300 + 2 * VirtualMonitorStream::StepMs);
}

void TestVirtualMonitorWayland::plugOutRemovesMonitor()
{
    PictureTaker taker;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(plugOutVirtualMonitor(*m_driver, *m_topology), 1);
    const qint64 ms = clock.elapsed();
    qInfo() << "plug-out took" << ms << "ms";
    QVERIFY2(ms < 2500, qPrintable(QString::number(ms)));
    VirtualMonitorStream &stream = VirtualMonitorStream::instance();
    QVERIFY(!stream.isPluggedIn());
    QVERIFY(stream.geometry().isEmpty());
    COMPARE_RECTS(compositorMonitors(), (QVector<QRect>{Primary}));
    QVector<DisplayDevice> devices;
    QVERIFY(waitFor([&] { return m_topology->devices(&devices); }, 5000));
    QCOMPARE(devices.size(), 1);
    QVERIFY(devices.front().name != Device);
    QVERIFY(waitFor([] { return xwaylandMonitors() == QVector<QRect>{Primary}; }, 5000));
    // No pictures without a monitor; a wait returns at once.
    clock.restart();
    QVERIFY(!stream.waitForPicture(0, 2000));
    QVERIFY(clock.elapsed() < 500);
    // Plugging out again is accepted.
    QCOMPARE(plugOutVirtualMonitor(*m_driver, *m_topology), 1);
}

// A plug-in whose time runs out before the monitor shows ends its session:
// no monitor is left behind, and the next plug-in starts afresh.
void TestVirtualMonitorWayland::plugInCutShortLeavesNothing()
{
    VirtualMonitorStream &stream = VirtualMonitorStream::instance();
    for (const int timeoutMs : {1, 60}) {
        QElapsedTimer clock;
        clock.start();
        const VirtualMonitorStream::Result result = stream.plugIn(Size, timeoutMs);
        const qint64 ms = clock.elapsed();
        qInfo() << "plug-in with" << timeoutMs << "ms returned" << int(result) << "after" << ms << "ms";
        if (result == VirtualMonitorStream::Result::Shown) {
            stream.plugOut();
        } else {
            QCOMPARE(result, VirtualMonitorStream::Result::TimedOut);
            QVERIFY2(ms < timeoutMs + 2500, qPrintable(QString::number(ms)));
        }
        QVERIFY(!stream.isPluggedIn());
        QVERIFY(waitFor([] { return compositorMonitors() == QVector<QRect>{Primary}; }, 5000));
        QTest::qWait(300);
        COMPARE_RECTS(compositorMonitors(), (QVector<QRect>{Primary}));
    }
}

void TestVirtualMonitorWayland::plugsInAgain()
{
    // New driver objects, as each engine call makes: the monitor lives in the stream.
    m_driver = createDisplayDriver();
    m_topology = createDisplayTopology();
    plugIn();
    PictureTaker taker;
    QVERIFY2(showWindowOnExtended(), "no window on the virtual monitor again");
    QVERIFY2(waitForColours(taker),
             qPrintable(describe(taker.newest(), taker.taken()) + QStringLiteral("; window on %1 at %2,%3 %4x%5")
                            .arg(m_window->screen()->name()).arg(m_window->x()).arg(m_window->y())
                            .arg(m_window->width()).arg(m_window->height())));
}

void TestVirtualMonitorWayland::cleanupTestCase()
{
    m_window.reset();
    if (m_driver && m_topology)
        plugOutVirtualMonitor(*m_driver, *m_topology);
    QCOMPARE(compositorMonitors().size(), 1);
}

int main(int argc, char *argv[])
{
    // A full-screen window needs no frame; Qt would draw one itself.
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    QGuiApplication app(argc, argv);
    TestVirtualMonitorWayland test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_virtualmonitor_wayland.moc"
