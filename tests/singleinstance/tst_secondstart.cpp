// The real client started twice on one X screen: the second start greets the
// first and ends with exit code 0 before it writes a line of its own, and
// the first brings its window above whatever covered it and logs it. And one
// start as Qt sees it: without a warning.
#include "TestEnvironment.h"
#include "X11ClientWindows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>

namespace {

// The test's own X client: covers the screen with a window and reads the
// stacking order of the top-level windows.
class Screen
{
public:
    Screen()
        : m_c(xcb_connect(nullptr, nullptr))
    {
        if (!xcb_connection_has_error(m_c))
            m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    }
    ~Screen() { xcb_disconnect(m_c); }
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    bool isValid() const { return m_screen != nullptr; }

    // A plain window over the whole screen, mapped last, so on top.
    xcb_window_t cover()
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_screen->root, 0, 0, m_screen->width_in_pixels,
                          m_screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, 0,
                          nullptr);
        xcb_map_window(m_c, w);
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        return w;
    }

    // The viewable, window-managed top-level windows, bottom first. Popup
    // menus are left out: they are override-redirect, and the client shows
    // and hides two of them while it starts, which would pass for its window.
    QList<xcb_window_t> stacking()
    {
        QList<xcb_window_t> out;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_screen->root), nullptr);
        if (!tree)
            return out;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t *a
                = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, children[i]), nullptr);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect)
                out.append(children[i]);
            std::free(a);
        }
        std::free(tree);
        return out;
    }

    // The client's top-level windows.
    QList<xcb_window_t> windowsOf(qint64 pid) { return x11ClientWindows(m_c, m_screen->root, pid); }

private:
    xcb_connection_t *m_c;
    xcb_screen_t *m_screen = nullptr;
};

// How long the window waits for receivers before it says there are none.
constexpr int ScanWaitMs = 5000;

QByteArray logText()
{
    QFile f(QDir::homePath() + QStringLiteral("/.local/share/BrivanoClient/BrivanoClient.txt"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

class SecondStartTest : public QObject
{
    Q_OBJECT

private slots:
    void secondStartRaisesTheFirstAndEnds()
    {
        Screen screen;
        QVERIFY(screen.isValid());
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(testenv::binary(QStringLiteral("BrivanoClient")), QStringList());
        QVERIFY(first.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains("SM_CYSCREEN: "), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.windowsOf(first.processId()).isEmpty(), 120000);

        const xcb_window_t cover = screen.cover();
        const auto clientAboveCover = [&] {
            const QList<xcb_window_t> order = screen.stacking();
            const QList<xcb_window_t> client = screen.windowsOf(first.processId());
            return !client.isEmpty() && order.indexOf(client.last()) > order.indexOf(cover);
        };
        QVERIFY(!clientAboveCover());

        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(testenv::binary(QStringLiteral("BrivanoClient")), QStringList());
        QVERIFY(second.waitForStarted(5000));
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QTRY_VERIFY_WITH_TIMEOUT(logText().contains("PinewickClient already start... 0x"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(clientAboveCover(), 15000);
        // The second start wrote nothing: one start line in the log.
        QCOMPARE(logText().count(" BrivanoClient Start \r\n"), 1);
        QCOMPARE(first.state(), QProcess::Running);

        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(30000));
        QCOMPARE(first.exitCode(), 0);
    }

    // Through its start and the scan's wait for receivers, Qt warns of
    // nothing: no slot named like an automatic connection without its
    // signal, no timer of a negative wait.
    void aStartPrintsNoQtWarning()
    {
        Screen screen;
        QVERIFY(screen.isValid());
        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt's own messages, told apart from the log's lines on the same stream.
        environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("Qt %{type}: %{message}"));
        client.setProcessEnvironment(environment);
        client.start(testenv::binary(QStringLiteral("BrivanoClient")), QStringList());
        QVERIFY(client.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.windowsOf(client.processId()).isEmpty(), 120000);
        QTest::qWait(ScanWaitMs + 1000);
        ::kill(pid_t(client.processId()), SIGTERM);
        QVERIFY(client.waitForFinished(30000));
        QCOMPARE(client.exitCode(), 0);

        QStringList warnings;
        for (const QString &line : QString::fromLocal8Bit(client.readAllStandardError()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Qt warning:")) || line.startsWith(QLatin1String("Qt critical:")))
                warnings.append(line);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(SecondStartTest)
#include "tst_secondstart.moc"
