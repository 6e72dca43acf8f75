/*
 * Drives the pointer worker desktop_mouse against a real X server and checks the UDP datagrams it
 * sends to a socket that the test binds on the worker's port. PointerControl is the test's own xcb
 * client: it warps the pointer and covers the screen, and each request ends with a round trip so
 * the server has acted before the test goes on. receive() gathers and parses datagrams until a
 * predicate built by showing() matches or time runs out. The scaling rows check
 * PointerDatagram::scale on its own, with no X server or socket.
 */
#include "PointerDatagram.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "desktop_mouse.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <xcb/xcb.h>

namespace {

// The test's own X client: moves the pointer and can cover the screen with
// a window whose cursor is fully transparent.
class PointerControl
{
public:
    // The null display name means the DISPLAY environment variable; a failed connection is not
    // reported here but through isValid().
    PointerControl()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        // Takes the first screen of the setup; isValid() rejects a null one.
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    }
    ~PointerControl() { xcb_disconnect(m_c); }

    bool isValid() const { return !xcb_connection_has_error(m_c) && m_screen; }

    void warp(int x, int y)
    {
        // With no source window and the root as destination, x and y are absolute root
        // coordinates; the qint16 casts match the protocol's 16-bit fields.
        xcb_warp_pointer(m_c, XCB_NONE, m_screen->root, 0, 0, 0, 0, qint16(x), qint16(y));
        sync();
    }

    void hideCursor()
    {
        const xcb_pixmap_t pixmap = xcb_generate_id(m_c);
        // A 1x1 pixmap of depth 1 serves as both the cursor's source and its mask.
        xcb_create_pixmap(m_c, 1, pixmap, m_screen->root, 1, 1);
        const xcb_cursor_t cursor = xcb_generate_id(m_c);
        xcb_create_cursor(m_c, cursor, pixmap, pixmap, 0, 0, 0, 0, 0, 0, 0, 0);
        m_window = xcb_generate_id(m_c);
        // X takes the values in ascending order of their mask bits, so override-redirect must come
        // before the cursor.
        const quint32 values[] = {1, cursor};
        // Input-only and override-redirect: it draws nothing, covers the whole root without a
        // window manager placing it, and its cursor is the one the pointer takes anywhere on the
        // screen.
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_screen->root, 0, 0, m_screen->width_in_pixels,
                          m_screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_ONLY, m_screen->root_visual,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_CURSOR, values);
        xcb_map_window(m_c, m_window);
        // Freeing here is allowed: the cursor was built from the pixmap at creation, and the
        // window keeps the cursor alive.
        xcb_free_cursor(m_c, cursor);
        xcb_free_pixmap(m_c, pixmap);
        sync();
    }

    void showCursor()
    {
        // Destroys the window that hideCursor() made, so it must follow that call; the pointer
        // then shows the root's cursor again.
        xcb_destroy_window(m_c, m_window);
        sync();
    }

private:
    // The GetInputFocus reply comes only after every earlier request has been processed, so
    // waiting on it flushes and syncs; xcb allocates the reply with malloc, hence std::free.
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    xcb_connection_t *m_c;
    xcb_screen_t *m_screen = nullptr;
    // Set only by hideCursor().
    xcb_window_t m_window = 0;
};

// One datagram: its raw bytes plus the fields that receive() parses from them.
struct Report
{
    QByteArray bytes;
    bool visible;
    QPoint position;
};

} // namespace

// The pointer worker's datagrams as the receiver gets them.
class PointerTest : public QObject
{
    Q_OBJECT

    QString address;
    // Bound in initTestCase() on the worker's port; receive() drains it.
    QUdpSocket receiver;

    // Waits in 50 ms steps until timeoutMs has passed, draining every pending datagram at each
    // step. With until set, it returns as soon as a report satisfies it, so the list ends with the
    // match. Without it, or if nothing matches, it returns everything seen in the whole window,
    // which may be empty.
    QList<Report> receive(int timeoutMs, const std::function<bool(const Report &)> &until = {})
    {
        QList<Report> out;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            receiver.waitForReadyRead(50);
            while (receiver.hasPendingDatagrams()) {
                const QByteArray d = receiver.receiveDatagram().data();
                const auto *p = reinterpret_cast<const uchar *>(d.constData());
                // Only a 32-byte datagram is parsed: visible when the little-endian word at offset
                // 4 is 1, with the position from the signed little-endian words at offsets 8 and
                // 12. Any other size counts as hidden at the null point.
                out.append({d, d.size() == 32 && qFromLittleEndian<quint32>(p + 4) == 1,
                            d.size() == 32 ? QPoint(qFromLittleEndian<qint32>(p + 8), qFromLittleEndian<qint32>(p + 12))
                                           : QPoint()});
                if (until && until(out.last()))
                    return out;
            }
        }
        return out;
    }

    // Predicate for receive(): a report with exactly this visibility and position.
    static std::function<bool(const Report &)> showing(bool visible, const QPoint &at)
    {
        return [=](const Report &r) { return r.visible == visible && r.position == at; };
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        // The worker is later built with this same address, so its datagrams come to the socket
        // bound here.
        address = testenv::uniqueLoopbackAddress();
        QVERIFY(receiver.bind(QHostAddress(address), desktop_mouse::PointerPort));
    }

    // Each row expects the primary's size mapped onto 1920 by 1080: a 1920x1080 primary leaves
    // points unchanged, even outside it; the 1366x768 primary's last pixel lands on 1919,1079; a
    // point left of it scales too, -100,10 becoming -140,14; and a zero size gives the origin.
    void scaling_data()
    {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("primary");
        QTest::addColumn<QPoint>("scaled");
        QTest::newRow("1920 centre") << QPoint(960, 540) << QSize(1920, 1080) << QPoint(960, 540);
        QTest::newRow("1366 last pixel") << QPoint(1365, 767) << QSize(1366, 768) << QPoint(1919, 1079);
        QTest::newRow("left of the primary") << QPoint(-100, 10) << QSize(1366, 768) << QPoint(-140, 14);
        QTest::newRow("beyond the primary") << QPoint(2500, 1000) << QSize(1920, 1080) << QPoint(2500, 1000);
        QTest::newRow("no monitor") << QPoint(5, 5) << QSize(0, 0) << QPoint(0, 0);
    }

    void scaling()
    {
        QFETCH(QPoint, position);
        QFETCH(QSize, primary);
        QFETCH(QPoint, scaled);
        QCOMPARE(PointerDatagram::scale(position, primary), scaled);
    }

    void positionAndHiddenPointer()
    {
        PointerControl x;
        QVERIFY(x.isValid());
        // Warped before the worker starts, so even the first visible report can carry 960,540.
        x.warp(960, 540);
        desktop_mouse mouse(address);
        mouse.start();

        const QList<Report> shown = receive(3000, showing(true, QPoint(960, 540)));
        QVERIFY(!shown.isEmpty());
        // Compares the whole datagram: 16 bytes, then 32 hex zeros, that is 16 zero bytes, for 32
        // bytes in all.
        QCOMPARE(shown.last().bytes.toHex(),
                 QByteArray("2929000001000000c00300001c020000") + QByteArray(32, '0'));

        x.hideCursor();
        const QList<Report> hidden = receive(3000, showing(false, QPoint(960, 540)));
        QVERIFY(!hidden.isEmpty() && !hidden.last().visible);
        // The bytes match the visible report except for the word at offset 4, which receive()
        // reads as visibility.
        QCOMPARE(hidden.last().bytes.toHex(), QByteArray("2929000000000000c00300001c020000") + QByteArray(32, '0'));
        x.warp(10, 10);
        // Hidden, the last shown position goes out again.
        const QList<Report> whileHidden = receive(500);
        // The worker keeps sending while the pointer is hidden, so the 500 ms window holds at
        // least one report.
        QVERIFY(!whileHidden.isEmpty());
        for (const Report &r : whileHidden)
            QVERIFY(!r.visible && r.position == QPoint(960, 540));

        x.showCursor();
        // Uncovering the screen shows the pointer at the spot where the hidden warp put it.
        QVERIFY(!receive(3000, showing(true, QPoint(10, 10))).isEmpty());
        mouse.stop();
    }

    void mouseSettingAndPause()
    {
        PointerControl x;
        desktop_mouse mouse(address);
        mouse.start();
        // The worker sends without the pointer moving, at least three datagrams in a second.
        QVERIFY(receive(1000).size() >= 3);

        setMouseEnable(0);
        receive(200); // what was sent before the setting was read
        // After the drain, half a second must pass with no datagram at all.
        QCOMPARE(receive(500).size(), 0);
        setMouseEnable(1);
        // A predicate that is true for any report returns on the first datagram after the setting
        // is back.
        QVERIFY(!receive(1000, [](const Report &) { return true; }).isEmpty());

        // A remote drag does not hold the datagrams back.
        mouse.pauseSendMouse(true);
        QVERIFY(mouse.isPaused());
        QVERIFY(receive(1000).size() >= 3);
        mouse.pauseSendMouse(false);
        mouse.stop();
        // Drains what was in flight when stop() returned, so that silence can be checked after it.
        receive(200);
        QCOMPARE(receive(300).size(), 0);
    }
};

// Core application only: the test reaches X through its own xcb connection.
QTEST_GUILESS_MAIN(PointerTest)
#include "tst_pointer.moc"
