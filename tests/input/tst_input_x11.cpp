/*
 * Injects receiver messages into the X display and compares what the test window receives. The
 * window, connection, injector and touch injector are made once and shared by every test. Each
 * call of inject builds a fresh InputInjection, whose pause callback adds '1' or '0' to pauses. It
 * feeds that injection the messages with the geometry read from the monitors and then collects the
 * events. init resets the window before every row, so events never carry across rows.
 */
#include "ControlMessage.h"
#include "InputInjection.h"
#include "InputScaling.h"
#include "Monitors.h"
#include "PointerTouchInjector.h"
#include "XEventWindow.h"
#include "XTestInputInjector.h"
#include "XcbConnection.h"

#include <QtTest>

#include <memory>

// Lets a list of messages be a data column.
Q_DECLARE_METATYPE(QList<ControlMessage>)

// Receiver input injected into a 1920 x 1080 Xvfb, checked by what an X
// client of the test receives.
class InputX11Test : public QObject
{
    Q_OBJECT

    std::unique_ptr<XEventWindow> window;
    // Made in order in initTestCase, each from the one before, and destroyed in reverse order of
    // declaration.
    std::unique_ptr<XcbConnection> connection;
    std::unique_ptr<XTestInputInjector> input;
    std::unique_ptr<PointerTouchInjector> touch;
    // One character per pause callback call: '1' when called with true and '0' when called with
    // false.
    QString pauses;

    // The InputInjection is local, so nothing it keeps, such as pending wheel units or held
    // buttons, outlives one call.
    QStringList inject(const QList<ControlMessage> &messages)
    {
        pauses.clear();
        InputInjection injection(*input, *touch, [this](bool paused) { pauses += paused ? '1' : '0'; });
        const ScreenGeometry geometry = ScreenGeometry::of(Monitors(*connection));
        for (const ControlMessage &m : messages)
            injection.handle(m, geometry);
        return window->collect();
    }

private slots:
    void initTestCase()
    {
        window = std::make_unique<XEventWindow>();
        QVERIFY(window->isValid());
        connection = std::make_unique<XcbConnection>();
        input = std::make_unique<XTestInputInjector>(*connection);
        QVERIFY(input->isValid());
        touch = std::make_unique<PointerTouchInjector>(*input);
    }

    void init() { window->reset(); }

    void mouse_data()
    {
        using M = ControlMessage;
        QTest::addColumn<QList<ControlMessage>>("messages");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("pauses");
        // Type 5: big-endian, truncating, no move on clicks, 25 per wheel step.
        QTest::newRow("5/1 press, 5/0 move and release")
            << QList<M>{M::mouseBigEndian(1, 960, 540), M::mouseBigEndian(0, 960, 540)}
            << QStringList{"press 1", "move 960,540", "release 1"} << "10";
        // Action 0 calls the callback with false even with no button down, giving "0", but it only
        // moves.
        QTest::newRow("5/0 without a press only moves")
            << QList<M>{M::mouseBigEndian(0, 100, 200)} << QStringList{"move 100,200"} << "0";
        QTest::newRow("5/2 middle click") << QList<M>{M::mouseBigEndian(2, 500, 500)}
                                          << QStringList{"press 2", "release 2"} << "10";
        QTest::newRow("5/3 move") << QList<M>{M::mouseBigEndian(3, 1919, 1079)} << QStringList{"move 1919,1079"} << "";
        QTest::newRow("5/4 right click") << QList<M>{M::mouseBigEndian(4, 500, 500)}
                                         << QStringList{"press 3", "release 3"} << "10";
        QTest::newRow("5/5 left click") << QList<M>{M::mouseBigEndian(5, 500, 500)}
                                        << QStringList{"press 1", "release 1"} << "10";
        // Wheel units add up within one injection: 5 units make one click and 10 make two. 2 + 2
        // leaves 4 pending with no click until a fifth unit arrives.
        QTest::newRow("5/8 wheel forward 5 steps") << QList<M>{M::mouseBigEndian(8, 0, 0, 5)}
                                                   << QStringList{"press 4", "release 4"} << "";
        QTest::newRow("5/8 steps add up") << QList<M>{M::mouseBigEndian(8, 0, 0, 2), M::mouseBigEndian(8, 0, 0, 2)}
                                          << QStringList{} << "";
        QTest::newRow("5/8 steps add up to a click")
            << QList<M>{M::mouseBigEndian(8, 0, 0, 2), M::mouseBigEndian(8, 0, 0, 2), M::mouseBigEndian(8, 0, 0, 1)}
            << QStringList{"press 4", "release 4"} << "";
        QTest::newRow("5/16 wheel backward") << QList<M>{M::mouseBigEndian(16, 0, 0, 10)}
                                             << QStringList{"press 5", "release 5", "press 5", "release 5"} << "";
        // One message asks for thousands of clicks; a wheel never sends that.
        const auto clicks = [](const char *button) {
            QStringList events;
            for (int i = 0; i < MouseInjection::MaxWheelClicks; ++i)
                events << QStringLiteral("press %1").arg(button) << QStringLiteral("release %1").arg(button);
            return events;
        };
        // 0xFFFF units give MaxWheelClicks clicks from one message, and the following message's 5
        // units still give their own click.
        QTest::newRow("5/8 0xFFFF steps") << QList<M>{M::mouseBigEndian(8, 0, 0, 0xFFFF)} << clicks("4") << "";
        QTest::newRow("5/16 0xFFFF steps, then 5 steps")
            << QList<M>{M::mouseBigEndian(16, 0, 0, 0xFFFF), M::mouseBigEndian(16, 0, 0, 5)}
            << clicks("5") + QStringList{"press 5", "release 5"} << "";
        // Unknown actions inject nothing and make no pause call.
        QTest::newRow("5/6 unknown") << QList<M>{M::mouseBigEndian(6, 300, 300)} << QStringList{} << "";
        // Type 6: little-endian, rounding, always moves, raw wheel amounts.
        QTest::newRow("6/0 press, 6/1 release")
            << QList<M>{M::mouseLittleEndian(0, 960, 540), M::mouseLittleEndian(1, 970, 550)}
            << QStringList{"move 960,540", "press 1", "move 970,550", "release 1"} << "10";
        QTest::newRow("6/2 move") << QList<M>{M::mouseLittleEndian(2, 1, 1079)} << QStringList{"move 1,1079"} << "";
        // Type 6 moves before it acts, and wheel amounts count 120 per click, so 120 gives one
        // click and 240 gives two.
        QTest::newRow("6/3 wheel backward") << QList<M>{M::mouseLittleEndian(3, 50, 60, 120)}
                                            << QStringList{"move 50,60", "press 5", "release 5"} << "";
        // Actions 4 and 8 press and release the right button, button 3, each after a move.
        QTest::newRow("6/4 right press, 6/8 release")
            << QList<M>{M::mouseLittleEndian(4, 10, 20), M::mouseLittleEndian(8, 30, 40)}
            << QStringList{"move 10,20", "press 3", "move 30,40", "release 3"} << "10";
        QTest::newRow("6/16 wheel forward") << QList<M>{M::mouseLittleEndian(16, 5, 5, 240)}
                                            << QStringList{"move 5,5", "press 4", "release 4", "press 4", "release 4"}
                                            << "";
        QTest::newRow("6/16 amount 0xFFFF") << QList<M>{M::mouseLittleEndian(16, 5, 5, 0xFFFF)}
                                            << QStringList{"move 5,5"} + clicks("4") << "";
        QTest::newRow("6/5 unknown") << QList<M>{M::mouseLittleEndian(5, 300, 300)} << QStringList{} << "";
        // Type 7 messages are dropped with no event and no pause call.
        QTest::newRow("type 7 dropped") << QList<M>{M::fromBytes("\x07\x02\x01\x00\x01\x00\x00\x00")}
                                        << QStringList{} << "";
    }

    void mouse()
    {
        QFETCH(QList<ControlMessage>, messages);
        QFETCH(QStringList, events);
        QFETCH(QString, pauses);
        QCOMPARE(inject(messages), events);
        QCOMPARE(this->pauses, pauses);
    }

    void keys_data()
    {
        using M = ControlMessage;
        QTest::addColumn<QList<ControlMessage>>("messages");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("a") << QList<M>{M::key(0x61, true), M::key(0x61, false)} << QStringList{"key+ 61", "key- 61"};
        // e acute needs a keycode the layout does not have, and the window still reports e9 for
        // it.
        QTest::newRow("e acute needs a spare keycode")
            << QList<M>{M::key(0xE9, true), M::key(0xE9, false)} << QStringList{"key+ e9", "key- e9"};
        // The row expects 'A' (0x41) to arrive as the key reporting 61, pressed and released while
        // Shift_L is held.
        QTest::newRow("Shift_L and A") << QList<M>{M::key(0xFFE1, true), M::key(0x41, true), M::key(0x41, false),
                                                   M::key(0xFFE1, false)}
                                       << QStringList{"key+ ffe1", "key+ 61", "key- 61", "key- ffe1"};
        QTest::newRow("Left") << QList<M>{M::key(0xFF51, true), M::key(0xFF51, false)}
                              << QStringList{"key+ ff51", "key- ff51"};
        QTest::newRow("KP_Space acts as space")
            << QList<M>{M::key(0xFF80, true), M::key(0xFF80, false)} << QStringList{"key+ 20", "key- 20"};
        // A keysym that is not found produces nothing, and a release for a key that was never
        // pressed is ignored too.
        QTest::newRow("unknown keysym skipped") << QList<M>{M::key(0x1234, true), M::key(0x1234, false)}
                                                << QStringList{};
        QTest::newRow("release without press") << QList<M>{M::key(0x62, false)} << QStringList{};
    }

    void keys()
    {
        QFETCH(QList<ControlMessage>, messages);
        QFETCH(QStringList, events);
        QCOMPARE(inject(messages), events);
    }

    void text()
    {
        using M = ControlMessage;
        // "aA", U+4E2D, U+1F600 as a surrogate pair, a lone first half, "b".
        const QStringList events = inject({M::text(0x61), M::text(0x41), M::text(0x4E2D), M::text(0xD83D),
                                           M::text(0xDE00), M::text(0xD83D), M::text(0x62)});
        // Each character becomes a press and a release. The surrogate pair is joined into U+1F600,
        // keysym 101f600, and the lone first half gives nothing while the 'b' after it is still
        // typed.
        QCOMPARE(events, QStringList({"key+ 61", "key- 61", "key+ 41", "key- 41", "key+ 1004e2d", "key- 1004e2d",
                                      "key+ 101f600", "key- 101f600", "key+ 62", "key- 62"}));
    }

    void touchAsPointer()
    {
        using M = ControlMessage;
        // Down, then the update at the same place, a move, the lift.
        const QStringList events = inject({M::touch(0, 960, 540), M::touch(4, 980, 560), M::touch(1, 0, 0)});
        // The down moves and presses button 1. Action 4 first moves to the down position again and
        // then to 980,560. The lift releases without moving to 0,0.
        QCOMPARE(events.join(QLatin1Char(',')), QStringLiteral("move 960,540,press 1,move 960,540,move 980,560,release 1"));
    }

    void releaseAllLetsGo()
    {
        using M = ControlMessage;
        // An empty pause callback, since this test only checks presses and releases.
        InputInjection injection(*input, *touch, {});
        const ScreenGeometry geometry = ScreenGeometry::of(Monitors(*connection));
        injection.handle(M::touch(0, 100, 100), geometry);
        injection.handle(M::mouseLittleEndian(4, 100, 100), geometry);
        injection.handle(M::key(0xE9, true), geometry);
        // The touch down, the right press and e acute leave three things held.
        QVERIFY(containsInOrder(window->collect(), {"press 1", "press 3", "key+ e9"}));
        injection.releaseAll();
        const QStringList released = window->collect();
        // releaseAll must send exactly the three releases, in any order.
        QCOMPARE(released.size(), 3);
        for (const char *e : {"release 1", "release 3", "key- e9"})
            QVERIFY2(released.contains(e), qPrintable(released.join(',')));
    }
};

QTEST_GUILESS_MAIN(InputX11Test)
#include "tst_input_x11.moc"
