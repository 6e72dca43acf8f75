/*
 * Checks that compositing is reported off while nobody owns _NET_WM_CM_S0, and on once the test's
 * own window takes that selection, through both CompositionState and getAeroState's text.
 */
#include "CompositionState.h"
#include "PlatformWindow.h"
#include "XcbConnection.h"
#include "XcbReply.h"

#include <QtTest>

// The composition state on a private X server: nobody owns the compositing
// manager selection at first; then the test takes it as a compositor would.
class CompositionStateTest : public QObject
{
    Q_OBJECT

private slots:
    void followsTheSelectionOwner()
    {
        QCOMPARE(CompositionState::isCompositing(), std::optional<bool>(false));
        QCOMPARE(PlatformWindow::getAeroState(),
                 QStringLiteral("Aero is Disabled (Aero is always on for windows 8 and above)"));

        const XcbConnection x;
        QVERIFY(x.isValid());
        xcb_connection_t *c = x.get();
        const xcb_window_t window = xcb_generate_id(c);
        // A 1 by 1 input-only window is enough to own a selection; it is never mapped.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x.screen()->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // The compositing manager selection for screen 0.
        const QByteArray name = "_NET_WM_CM_S0";
        const auto atom
            = xcbReply(xcb_intern_atom_reply, c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()));
        QVERIFY(atom);
        xcb_set_selection_owner(c, window, atom->atom, XCB_CURRENT_TIME);
        const auto owner = xcbReply(xcb_get_selection_owner_reply, c, xcb_get_selection_owner(c, atom->atom));
        // Ownership is confirmed with the server before the state is checked again, so a refused
        // request cannot be mistaken for a failure of CompositionState.
        QVERIFY(owner && owner->owner == window);

        QCOMPARE(CompositionState::isCompositing(), std::optional<bool>(true));
        QCOMPARE(PlatformWindow::getAeroState(),
                 QStringLiteral("Aero is Enabled (Aero is always on for windows 8 and above)"));
    }
};

QTEST_GUILESS_MAIN(CompositionStateTest)
#include "tst_compositionstate.moc"
