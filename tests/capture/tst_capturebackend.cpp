// Which capture backend a cast gets, or why it gets none: the session, the
// target, the desktop's facts and CASTWELL_CAPTURE.
#include "CaptureBackend.h"

#include <QtTest>

// Each enum used as a test column or with QFETCH needs this declaration so that QVariant can hold
// it.
Q_DECLARE_METATYPE(CaptureTarget)
Q_DECLARE_METATYPE(CaptureBackendKind)
Q_DECLARE_METATYPE(CaptureError)
Q_DECLARE_METATYPE(DisplaySession)
Q_DECLARE_METATYPE(X11DisplayCheck::Verdict)

namespace {

// Hands CaptureBackend::choose the desktop's facts from plain fields that each row sets, so no
// display, bus or portal is queried.
class FakeFacts : public CaptureFacts
{
public:
    DisplaySession session() const override { return m_session; }
    bool virtualMonitorShown() const override { return m_virtualShown; }
    bool multipleMonitors() const override { return m_multipleMonitors; }
    X11DisplayCheck x11Check() const override
    {
        X11DisplayCheck check;
        check.verdict = m_verdict;
        // A reason goes only with a verdict other than Usable; choice() checks that a failing
        // choice carries some reason.
        if (m_verdict != X11DisplayCheck::Verdict::Usable)
            check.reason = QStringLiteral("the display says no");
        return check;
    }
    bool shmAvailable() const override { return m_shm; }

    DisplaySession m_session = DisplaySession::X11;
    bool m_virtualShown = false;
    bool m_multipleMonitors = false;
    X11DisplayCheck::Verdict m_verdict = X11DisplayCheck::Verdict::Usable;
    bool m_shm = true;
};

// One monitor, a usable display with shared memory, nothing shown virtually.
struct Row
{
    // The brace rows in choice_data fill these fields in this order: {X11, false, true, Usable,
    // true, false} means two monitors, shared memory present and not yet failed.
    DisplaySession session = DisplaySession::X11;
    bool virtualShown = false;
    bool multipleMonitors = false;
    X11DisplayCheck::Verdict verdict = X11DisplayCheck::Verdict::Usable;
    bool shm = true;
    // Not a desktop fact: it goes to choose as its own argument, saying that shared memory already
    // failed in this cast.
    bool shmFailed = false;
};

// Short names keep each table row on a line or two.
constexpr CaptureError Fine = CaptureError::None;
constexpr auto Usable = X11DisplayCheck::Verdict::Usable;
constexpr auto NoDisplay = X11DisplayCheck::Verdict::NoDisplay;
constexpr auto Xwayland = X11DisplayCheck::Verdict::Xwayland;
constexpr auto X11 = DisplaySession::X11;
constexpr auto Wayland = DisplaySession::Wayland;

} // namespace

class TestCaptureBackend : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void grabberAfterShmFailed();
    void openedStreams();

private:
    void addRow(const char *name, const QByteArray &forced, CaptureTarget target, const Row &row,
                CaptureBackendKind kind, CaptureError failure = Fine);
};

// Streams the row in the order of choice_data's columns, so changing one means changing both;
// failure defaults to Fine.
void TestCaptureBackend::addRow(const char *name, const QByteArray &forced, CaptureTarget target, const Row &row,
                                CaptureBackendKind kind, CaptureError failure)
{
    QTest::newRow(name) << forced << target << row.session << row.virtualShown << row.multipleMonitors
                        << row.verdict << row.shm << row.shmFailed << kind << failure;
}

void TestCaptureBackend::choice_data()
{
    QTest::addColumn<QByteArray>("forced");
    QTest::addColumn<CaptureTarget>("target");
    QTest::addColumn<DisplaySession>("session");
    QTest::addColumn<bool>("virtualShown");
    QTest::addColumn<bool>("multipleMonitors");
    QTest::addColumn<X11DisplayCheck::Verdict>("verdict");
    QTest::addColumn<bool>("shm");
    QTest::addColumn<bool>("shmFailed");
    QTest::addColumn<CaptureBackendKind>("kind");
    QTest::addColumn<CaptureError>("failure");

    using K = CaptureBackendKind;
    using T = CaptureTarget;
    using E = CaptureError;
    // An empty override, so the choice rests on the facts alone.
    const QByteArray none;

    // X11.
    addRow("x11 screen", none, T::Screen, {}, K::X11Shm);
    // With shm false, or with shm true but already failed on the next row, the screen falls back
    // to the protocol grabber.
    addRow("x11 screen without shm", none, T::Screen, {X11, false, false, Usable, false, false}, K::X11GetImage);
    addRow("x11 screen after shm failed", none, T::Screen, {X11, false, false, Usable, true, true}, K::X11GetImage);
    // On X11 a window or a picked window goes to GetImage, never to shared memory.
    addRow("x11 window", none, T::Window, {}, K::X11GetImage);
    addRow("x11 picked window is an X window", none, T::PickedWindow, {}, K::X11GetImage);
    addRow("x11 extended, second monitor", none, T::Extended, {X11, false, true, Usable, true, false}, K::X11Shm);
    // Extended with one monitor and no virtual one fails with NoVirtualMonitor instead of
    // capturing the primary; for failing rows the kind is not compared.
    addRow("x11 extended, one monitor", none, T::Extended, {}, K::X11Shm, E::NoVirtualMonitor);
    addRow("x11 no display", none, T::Screen, {X11, false, false, NoDisplay, true, false}, K::X11Shm,
           E::NoDisplay);
    addRow("x11 no display, window", none, T::Window, {X11, false, false, NoDisplay, true, false}, K::X11Shm,
           E::NoDisplay);
    // Under Xwayland the whole screen and the extended screen would read black, so they fail,
    // while a single window still captures through GetImage.
    addRow("xwayland screen is black", none, T::Screen, {X11, false, false, Xwayland, true, false}, K::X11Shm,
           E::BlackOnly);
    addRow("xwayland extended is black", none, T::Extended, {X11, false, true, Xwayland, true, false}, K::X11Shm,
           E::BlackOnly);
    addRow("xwayland window shows", none, T::Window, {X11, false, false, Xwayland, true, false}, K::X11GetImage);

    // Wayland.
    const Row wayland{Wayland, false, false, Xwayland, false, false};
    addRow("wayland screen", none, T::Screen, wayland, K::PortalMonitor);
    addRow("wayland picked window", none, T::PickedWindow, wayland, K::PortalWindow);
    // A Wayland session still reaches X windows through Xwayland; with the verdict NoDisplay the
    // next row fails instead.
    addRow("wayland X window through xwayland", none, T::Window, wayland, K::X11GetImage);
    addRow("wayland X window, no xwayland", none, T::Window, {Wayland, false, false, NoDisplay, false, false},
           K::X11GetImage, E::NoDisplay);
    // A shown virtual monitor wins over a real second monitor; only without one does the portal's
    // second monitor serve.
    addRow("wayland extended, virtual monitor", none, T::Extended, {Wayland, true, false, Xwayland, false, false},
           K::VirtualMonitor);
    addRow("wayland extended, virtual beside a second monitor", none, T::Extended,
           {Wayland, true, true, Xwayland, false, false}, K::VirtualMonitor);
    addRow("wayland extended, second monitor", none, T::Extended, {Wayland, false, true, Xwayland, false, false},
           K::PortalSecondMonitor);
    // Nothing to extend onto: the same failure as on X11.
    addRow("wayland extended, nothing", none, T::Extended, wayland, K::X11Shm, E::NoVirtualMonitor);

    // The override.
    addRow("getimage on x11", "getimage", T::Screen, {}, K::X11GetImage);
    addRow("getimage on x11 extended", "getimage", T::Extended, {X11, false, true, Usable, true, false},
           K::X11GetImage);
    // Forced shm on a Wayland session uses the X display, but only where shm is available;
    // otherwise it gets GetImage.
    addRow("shm on wayland takes the X display", "shm", T::Screen, {Wayland, false, false, Usable, true, false},
           K::X11Shm);
    addRow("shm where it does not work", "shm", T::Screen, {X11, false, false, Usable, false, false},
           K::X11GetImage);
    // The override cannot get past an Xwayland display that reads black.
    addRow("getimage on wayland, xwayland black", "getimage", T::Screen, wayland, K::X11Shm, E::BlackOnly);
    addRow("portal on x11", "portal", T::Screen, {}, K::PortalMonitor);
    addRow("portal, picked window", "portal", T::PickedWindow, {}, K::PortalWindow);
    // The portal override still leaves an X window to GetImage; in extended mode it skips the
    // virtual monitor for a real second one and fails when there is none.
    addRow("portal leaves an X window to X", "portal", T::Window, {}, K::X11GetImage);
    addRow("portal extended skips the virtual monitor", "portal", T::Extended,
           {Wayland, true, true, Xwayland, false, false}, K::PortalSecondMonitor);
    addRow("portal extended, one monitor", "portal", T::Extended, {Wayland, true, false, Xwayland, false, false},
           K::X11Shm, E::NoVirtualMonitor);
    // The virtual override serves only the extended target: without a shown monitor it fails, and
    // a screen target goes to the portal.
    addRow("virtual on x11", "virtual", T::Extended, {X11, true, false, Usable, true, false}, K::VirtualMonitor);
    addRow("virtual without one", "virtual", T::Extended, {Wayland, false, true, Xwayland, false, false},
           K::X11Shm, E::NoVirtualMonitor);
    addRow("virtual, screen from the portal", "virtual", T::Screen, {}, K::PortalMonitor);
    // An unknown override name changes nothing: the same kind as with no override, per session.
    addRow("unknown override ignored", "pipewire", T::Screen, {}, K::X11Shm);
    addRow("unknown override ignored on wayland", "pipewire", T::Screen, wayland, K::PortalMonitor);
}

void TestCaptureBackend::choice()
{
    QFETCH(QByteArray, forced);
    QFETCH(CaptureTarget, target);
    QFETCH(DisplaySession, session);
    QFETCH(bool, virtualShown);
    QFETCH(bool, multipleMonitors);
    QFETCH(X11DisplayCheck::Verdict, verdict);
    QFETCH(bool, shm);
    QFETCH(bool, shmFailed);
    QFETCH(CaptureBackendKind, kind);
    QFETCH(CaptureError, failure);

    FakeFacts facts;
    facts.m_session = session;
    facts.m_virtualShown = virtualShown;
    facts.m_multipleMonitors = multipleMonitors;
    facts.m_verdict = verdict;
    facts.m_shm = shm;
    // Everything the choice depends on in this test goes in as arguments: the target, the
    // shm-failed flag, the facts and the override.
    const CaptureChoice choice = CaptureBackend::choose(target, shmFailed, facts, forced);
    QCOMPARE(choice.failure, failure);
    // A failure needs a reason and ends the row, so kind is not compared; a success must carry no
    // reason.
    if (failure != Fine) {
        QVERIFY(!choice.reason.isEmpty());
        return;
    }
    QVERIFY(choice.reason.isEmpty());
    QCOMPARE(choice.kind, kind);
}

// Shared memory that stops working mid-cast gives the next desktop grabber
// to the protocol; a window never takes shared memory.
void TestCaptureBackend::grabberAfterShmFailed()
{
    FakeFacts facts;
    CaptureBackend screen({});
    QCOMPARE(screen.open({}, facts, QByteArray()), CaptureError::None);
    // A grabber backend is not a stream and has no stream source.
    QVERIFY(!screen.isStream());
    QVERIFY(!screen.streamSource());
    // kind takes the shm-failed flag at each call, so one opened backend gives X11Shm until shared
    // memory fails and GetImage after that.
    QCOMPARE(screen.kind(false), CaptureBackendKind::X11Shm);
    QCOMPARE(screen.kind(true), CaptureBackendKind::X11GetImage);

    CaptureBackend::Request window;
    window.target = CaptureTarget::Window;
    CaptureBackend windowCast({});
    QCOMPARE(windowCast.open(window, facts, QByteArray()), CaptureError::None);
    QCOMPARE(windowCast.kind(false), CaptureBackendKind::X11GetImage);

    CaptureBackend forced({});
    // The getimage override holds for the desktop even before shared memory fails.
    QCOMPARE(forced.open({}, facts, QByteArray("getimage")), CaptureError::None);
    QCOMPARE(forced.kind(false), CaptureBackendKind::X11GetImage);
}

// The virtual monitor is a stream; its failure to show is told as it is,
// and a refused open leaves no token to keep.
void TestCaptureBackend::openedStreams()
{
    FakeFacts facts;
    facts.m_session = DisplaySession::Wayland;
    facts.m_virtualShown = true;
    CaptureBackend::Request extended;
    extended.target = CaptureTarget::Extended;
    // A restore token is passed in, yet the virtual monitor neither refuses it nor hands out a new
    // one.
    extended.restoreToken = QStringLiteral("kept");
    CaptureBackend shown({});
    QCOMPARE(shown.open(extended, facts, QByteArray()), CaptureError::None);
    QVERIFY(shown.isStream());
    QCOMPARE(shown.kind(false), CaptureBackendKind::VirtualMonitor);
    QVERIFY(shown.streamSource());
    QVERIFY(!shown.fedPointer());
    QVERIFY(!shown.restoreTokenRefused());
    QVERIFY(shown.newRestoreToken().isEmpty());

    facts.m_virtualShown = false;
    CaptureBackend missing({});
    // The refused open keeps its reason for failureReason and still reports no refused token and
    // no new one.
    QCOMPARE(missing.open(extended, facts, QByteArray()), CaptureError::NoVirtualMonitor);
    QCOMPARE(missing.failureReason(), QStringLiteral("the extended screen has no virtual monitor"));
    QVERIFY(!missing.restoreTokenRefused());
    QVERIFY(missing.newRestoreToken().isEmpty());
}

// Creates no application object; every desktop fact comes from FakeFacts.
QTEST_APPLESS_MAIN(TestCaptureBackend)
#include "tst_capturebackend.moc"
