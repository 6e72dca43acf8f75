// The main window's shape on a real X screen (run at 1920 x 1080, 1366 x 768
// and 3840 x 2160) without a window manager, over a black window standing
// for the desktop: the strip to the right of the panel belongs to the window
// only while the application list is open there, the panel's shadow only
// while a compositor runs (the test owns the compositing manager selection as
// one does), and every control stays inside. The X server's own shape of the
// window is read back, a click on the strip is seen to reach the window
// behind, and the server is asked which window a click at the strip meets.
//
// Last, under picom itself, which shadows a window's whole rectangle unless
// told not to: the strip beside the panel must show the desktop unchanged.
//
// With CASTWELL_SHAPE_SHOTS set to a folder, the screen is saved there in
// each state, once over the black window and once over a light one.
#include "ApplistWidgetV2.h"
#include "BrivanoMainWindow.h"
#include "CompositionState.h"
#include "NetworkGuard.h"
#include "StartupSteps.h"
#include "XcbConnection.h"
#include "XcbReply.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QtTest>

#include <xcb/shape.h>
#include <xcb/xtest.h>

#include <memory>

namespace {

// A full-screen window under the client's, as the desktop or another
// application is; it hears the clicks that reach it.
class WindowBehind
{
public:
    explicit WindowBehind(uint32_t colour)
    {
        xcb_connection_t *c = x.get();
        window = xcb_generate_id(c);
        const uint32_t values[] = {colour, 1, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x.screen()->root, 0, 0, x.screen()->width_in_pixels,
                          x.screen()->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, window);
        // Below every window that is already there.
        const uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
        sync();
    }
    ~WindowBehind()
    {
        xcb_destroy_window(x.get(), window);
        xcb_flush(x.get());
    }
    WindowBehind(const WindowBehind &) = delete;
    WindowBehind &operator=(const WindowBehind &) = delete;

    bool isValid() const { return x.isValid(); }
    xcb_window_t id() const { return window; }

    void sync()
    {
        xcb_connection_t *c = x.get();
        xcbReply(xcb_get_input_focus_reply, c, xcb_get_input_focus(c));
    }

    // A press of the left button at a point of the screen, as the user's.
    void click(const QPoint &at)
    {
        xcb_connection_t *c = x.get();
        const xcb_window_t root = x.screen()->root;
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(at.x()), int16_t(at.y()), 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        sync();
    }

    // The presses this window has heard.
    int presses()
    {
        while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(x.get())})
            heard += (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
        return heard;
    }

    // The top-level window a click at this point of the screen goes to.
    xcb_window_t windowAt(const QPoint &at)
    {
        xcb_connection_t *c = x.get();
        const xcb_window_t root = x.screen()->root;
        const auto reply = xcbReply(xcb_translate_coordinates_reply, c,
                                    xcb_translate_coordinates(c, root, root, int16_t(at.x()), int16_t(at.y())));
        return reply ? reply->child : XCB_NONE;
    }

    // The window's bounding shape as the X server keeps it.
    QRegion boundingShape(xcb_window_t of)
    {
        xcb_connection_t *c = x.get();
        const auto reply = xcbReply(xcb_shape_get_rectangles_reply, c,
                                    xcb_shape_get_rectangles(c, of, XCB_SHAPE_SK_BOUNDING));
        QRegion region;
        if (!reply)
            return region;
        const xcb_rectangle_t *rects = xcb_shape_get_rectangles_rectangles(reply.get());
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
            region += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
        return region;
    }

private:
    XcbConnection x;
    xcb_window_t window = XCB_NONE;
    int heard = 0;
};

// Owns the compositing manager selection while it lives, as a compositor
// does; going, it leaves the selection without owner.
class CompositorStandIn
{
public:
    CompositorStandIn()
    {
        xcb_connection_t *c = x.get();
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x.screen()->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const QByteArray name = CompositionState::selectionName(x);
        const auto atom
            = xcbReply(xcb_intern_atom_reply, c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()));
        if (atom)
            xcb_set_selection_owner(c, window, atom->atom, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
    ~CompositorStandIn()
    {
        xcb_destroy_window(x.get(), window);
        xcb_flush(x.get());
    }
    CompositorStandIn(const CompositorStandIn &) = delete;
    CompositorStandIn &operator=(const CompositorStandIn &) = delete;

private:
    XcbConnection x;
    xcb_window_t window = XCB_NONE;
};

bool isControl(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().isEmpty();
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractScrollArea *>(w);
}

QRect inWindow(const QWidget *w, const QWidget *window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// The visible controls that lie outside the region, with where they are.
QStringList controlsOutside(const QWidget *window, const QRegion &region)
{
    QStringList outside;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!isControl(w) || !w->isVisible())
            continue;
        QRect rect = inWindow(w, window);
        for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            rect &= inWindow(p, window);
        if (!QRegion(rect).subtracted(region).isEmpty())
            outside << QStringLiteral("%1 (%2,%3 %4x%5)")
                           .arg(w->objectName())
                           .arg(rect.x())
                           .arg(rect.y())
                           .arg(rect.width())
                           .arg(rect.height());
    }
    return outside;
}

QString screenTag()
{
    const QSize s = QGuiApplication::primaryScreen()->size();
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

} // namespace

class TestWindowShape : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shapeFollowsWhatIsDrawn_data();
    void shapeFollowsWhatIsDrawn();
    void shapeFollowsTheCompositor();
    void compositorShadowLeavesTheStripAlone();
};

void TestWindowShape::initTestCase()
{
    // The main window looks for receivers as soon as it exists.
    CASTWELL_REQUIRE_ISOLATED_NETWORK();
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(CompositionState::isCompositing(), std::optional<bool>(false));
    applyStyle(QStringLiteral("blue"));
    applyApplicationFont();
}

void TestWindowShape::shapeFollowsWhatIsDrawn_data()
{
    QTest::addColumn<bool>("compositing");
    QTest::addColumn<bool>("listOpen");
    QTest::addColumn<uint>("behind");
    for (const uint colour : {0x000000u, 0xd8dde6u}) {
        const char *tag = colour ? "light" : "black";
        QTest::addRow("no compositor, list closed, %s", tag) << false << false << colour;
        QTest::addRow("no compositor, list open, %s", tag) << false << true << colour;
        QTest::addRow("compositor, list closed, %s", tag) << true << false << colour;
        QTest::addRow("compositor, list open, %s", tag) << true << true << colour;
    }
}

void TestWindowShape::shapeFollowsWhatIsDrawn()
{
    QFETCH(bool, compositing);
    QFETCH(bool, listOpen);
    QFETCH(uint, behind);
    WindowBehind desktop(behind);
    QVERIFY(desktop.isValid());
    std::unique_ptr<CompositorStandIn> compositor;
    if (compositing)
        compositor = std::make_unique<CompositorStandIn>();

    BrivanoMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))
        ->setCurrentIndex(BrivanoMainWindow::PageConnectSuccess);
    auto *listButton = window.findChild<QPushButton *>(QStringLiteral("btn_app_select"));
    const QWidget *panel = window.findChild<QWidget *>(QStringLiteral("widget_main"));
    const QWidget *shadowed = window.findChild<QWidget *>(QStringLiteral("widget_shadow"));
    const auto *appList = window.findChild<ApplistWidgetV2 *>();
    QVERIFY(listButton && panel && shadowed && appList);
    const QWidget *list = appList->findChild<QWidget *>(QStringLiteral("listWidget"));
    QVERIFY(list);

    // The strip's point: the middle of the list's rows, which lie beside the
    // panel and its shadow.
    listButton->click();
    QVERIFY(list->isVisible());
    const QPoint strip = inWindow(list, &window).center();
    QVERIFY2(strip.x() > inWindow(shadowed, &window).right(), qPrintable(QString::number(strip.x())));
    if (!listOpen)
        listButton->click();
    QCOMPARE(list->isVisible(), listOpen);
    QCoreApplication::processEvents();

    // A few pixels under the panel, where its shadow falls.
    const QRect panelRect = inWindow(panel, &window);
    const QPoint shadow(panelRect.center().x(), panelRect.bottom() + 4);

    const QRegion shape = window.mask();
    QVERIFY(!shape.isEmpty());
    QCOMPARE(shape.contains(strip), listOpen);
    QCOMPARE(shape.contains(shadow), compositing);
    const QStringList outside = controlsOutside(&window, shape);
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral(", "))));

    // What the X server keeps, and where clicks go.
    const xcb_window_t client = xcb_window_t(window.winId());
    desktop.sync();
    QVERIFY(desktop.boundingShape(client).xored(shape).isEmpty());
    const QPoint stripOnScreen = window.mapToGlobal(strip);
    QCOMPARE(desktop.windowAt(stripOnScreen), listOpen ? client : desktop.id());
    QCOMPARE(desktop.windowAt(window.mapToGlobal(panelRect.center())), client);
    QCOMPARE(desktop.windowAt(window.mapToGlobal(shadow)), compositing ? client : desktop.id());
    if (!listOpen) {
        const int before = desktop.presses();
        desktop.click(stripOnScreen);
        QTRY_COMPARE(desktop.presses(), before + 1);
    }

    const QString shots = qEnvironmentVariable("CASTWELL_SHAPE_SHOTS");
    if (!shots.isEmpty()) {
        QTest::qWait(100);
        QString name = QString::fromLatin1(QTest::currentDataTag());
        name.replace(QLatin1String(", "), QLatin1String("-")).replace(QLatin1Char(' '), QLatin1Char('-'));
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QDir(shots).filePath(QStringLiteral("%1-%2.png").arg(screenTag(), name)));
    }
}

void TestWindowShape::shapeFollowsTheCompositor()
{
    WindowBehind desktop(0);
    BrivanoMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QWidget *panel = window.findChild<QWidget *>(QStringLiteral("widget_main"));
    QVERIFY(panel);
    const QRect panelRect = inWindow(panel, &window);
    const QPoint shadow(panelRect.center().x(), panelRect.bottom() + 4);
    const xcb_window_t client = xcb_window_t(window.winId());
    QVERIFY(!window.mask().contains(shadow));

    // A compositor starting, then going, while the window shows.
    auto compositor = std::make_unique<CompositorStandIn>();
    // Qt sends the new shape to the X server when its event loop next runs,
    // which may be after the mask changed: the server is asked until then.
    QTRY_VERIFY(window.mask().contains(shadow));
    QTRY_COMPARE(desktop.windowAt(window.mapToGlobal(shadow)), client);
    compositor.reset();
    QTRY_VERIFY(!window.mask().contains(shadow));
    QTRY_COMPARE(desktop.windowAt(window.mapToGlobal(shadow)), desktop.id());
}

void TestWindowShape::compositorShadowLeavesTheStripAlone()
{
    const QColor desktopColour(0xd8dde6);
    WindowBehind desktop(desktopColour.rgb() & 0xffffffu);
    QProcess picom;
    picom.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    picom.start(QStringLiteral("picom"), {QStringLiteral("--config"), QStringLiteral("/dev/null"),
                                          QStringLiteral("--backend"), QStringLiteral("xrender"),
                                          QStringLiteral("--shadow"), QStringLiteral("--no-fading-openclose")});
    QVERIFY2(picom.waitForStarted(), "picom is missing");
    QTRY_COMPARE_WITH_TIMEOUT(CompositionState::isCompositing(), std::optional<bool>(true), 10000);

    BrivanoMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))
        ->setCurrentIndex(BrivanoMainWindow::PageConnectSuccess);
    const QWidget *panel = window.findChild<QWidget *>(QStringLiteral("widget_main"));
    const QWidget *shadowed = window.findChild<QWidget *>(QStringLiteral("widget_shadow"));
    QVERIFY(panel && shadowed);
    const QPoint panelCentre = window.mapToGlobal(inWindow(panel, &window).center());
    // Midway between the panel's own shadow and the window's right edge.
    const int stripX = (inWindow(shadowed, &window).right() + window.width()) / 2;
    const QPoint strip = window.mapToGlobal(QPoint(stripX, window.height() / 2));

    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4
            && std::abs(a.blue() - b.blue()) <= 4;
    };
    // picom paints the window a moment after it maps, and its shadow up to
    // a few frames later: the screen is read until the panel shows and the
    // two points have kept their colours for half a second.
    QImage screen;
    QColor lastStrip;
    int steady = 0;
    QElapsedTimer waited;
    waited.start();
    while (steady < 5 && waited.elapsed() < 15000) {
        QTest::qWait(100);
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QColor now = screen.pixelColor(strip);
        const bool shown = !near(screen.pixelColor(panelCentre), desktopColour);
        steady = shown && now == lastStrip ? steady + 1 : 0;
        lastStrip = now;
    }
    QVERIFY2(steady == 5, "the screen did not settle");
    QVERIFY2(near(screen.pixelColor(strip), desktopColour),
             qPrintable(QStringLiteral("the strip at %1,%2 shows %3 over the desktop's %4")
                            .arg(strip.x())
                            .arg(strip.y())
                            .arg(screen.pixelColor(strip).name(), desktopColour.name())));
    picom.terminate();
    QVERIFY(picom.waitForFinished(5000));
}

QTEST_MAIN(TestWindowShape)
#include "tst_windowshape.moc"
