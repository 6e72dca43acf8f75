/*
 * Checks the input mapping without a display: scaleToScreen for many screen shapes,
 * TouchStateMachine driven by action codes, KeysymTable's translation of special keys and
 * KeyInjection's keysym for a character. A RecordingTouchInjector keeps each frame the state
 * machine sends. Frames are compared as strings built by the describe helpers.
 */
#include "InputScaling.h"
#include "KeyInjection.h"
#include "KeysymTable.h"
#include "RecordingTouchInjector.h"
#include "TouchStateMachine.h"

#include <QtTest>

namespace {

// phase is used as an index into phases, so it must be 0, 1 or 2. The area prints as
// left,top-right,bottom. QRect's right and bottom are one less than left plus width, so an empty
// rect prints [0,0--1,-1].
QString describe(const TouchContact &c)
{
    static const char *const phases[] = {"down", "update", "up"};
    return QStringLiteral("c%1 %2 %3,%4 [%5,%6-%7,%8]")
        .arg(c.id)
        .arg(QLatin1String(phases[c.phase]))
        .arg(c.position.x())
        .arg(c.position.y())
        .arg(c.area.left())
        .arg(c.area.top())
        .arg(c.area.right())
        .arg(c.area.bottom());
}

// One string per frame, with its contacts joined by " + ".
QStringList describe(const QList<QVector<TouchContact>> &frames)
{
    QStringList out;
    for (const auto &frame : frames) {
        QStringList contacts;
        for (const TouchContact &c : frame)
            contacts << describe(c);
        out << contacts.join(QStringLiteral(" + "));
    }
    return out;
}

// Only size, origin and the extended flag are set; the rest of ScreenGeometry stays at its
// defaults.
ScreenGeometry screen(int w, int h, bool extended = false, QPoint origin = QPoint())
{
    ScreenGeometry g;
    g.primarySize = QSize(w, h);
    g.primaryOrigin = origin;
    g.extended = extended;
    return g;
}

} // namespace

// Needed so ScreenGeometry can be passed through a data column.
Q_DECLARE_METATYPE(ScreenGeometry)

class InputMappingTest : public QObject
{
    Q_OBJECT

private slots:
    void scaling_data()
    {
        QTest::addColumn<ScreenGeometry>("geometry");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("rounded");
        QTest::addColumn<QPoint>("expected");
        // Receiver coordinates scale from 1920 x 1080. On a 1366 screen, 960 becomes 960 * 1366 /
        // 1920 = 683. An extended screen adds the primary's width, so 960 becomes 960 + 1920 =
        // 2880.
        QTest::newRow("1920 centre") << screen(1920, 1080) << 960 << 540 << true << QPoint(960, 540);
        QTest::newRow("1366 centre") << screen(1366, 768) << 960 << 540 << true << QPoint(683, 384);
        QTest::newRow("extended centre") << screen(1920, 1080, true) << 960 << 540 << true << QPoint(2880, 540);
        QTest::newRow("1366 last column truncated") << screen(1366, 768) << 1919 << 1079 << false << QPoint(1365, 767);
        QTest::newRow("1366 last column rounded") << screen(1366, 768) << 1919 << 1079 << true << QPoint(1365, 767);
        QTest::newRow("1366 x 1 truncated") << screen(1366, 768) << 1 << 1 << false << QPoint(0, 0);
        QTest::newRow("1366 x 1 rounded") << screen(1366, 768) << 1 << 1 << true << QPoint(1, 1);
        // Results are held to the last pixel: 65535 gives 1919,1079, and 40000,2000 on 1366 x 768
        // gives 1365,767.
        QTest::newRow("beyond the frame") << screen(1920, 1080) << 65535 << 65535 << false << QPoint(1919, 1079);
        QTest::newRow("beyond the frame rounded") << screen(1366, 768) << 40000 << 2000 << true << QPoint(1365, 767);
        // 1919 scales to 0.999, which rounds to 1 and is then held to 0, the only pixel.
        QTest::newRow("one-pixel screen") << screen(1, 1) << 1919 << 1079 << true << QPoint(0, 0);
        // 1919 * 40000 / 1920 = 39979.17. On the extended screen this becomes 40000 + 39979 =
        // 79979, which is above 65535, so the result must not be kept in 16 bits.
        QTest::newRow("wide screen no wrap") << screen(40000, 1080) << 1919 << 0 << false << QPoint(39979, 0);
        QTest::newRow("wide extended no wrap") << screen(40000, 1080, true) << 1919 << 0 << false << QPoint(79979, 0);
        // y: 1 * 540 / 1080 = 0.5 rounds up to 1. x: 959.5 rounds to 960 and is held to 959.
        QTest::newRow("half-pixel rounds up") << screen(960, 540) << 1919 << 1 << true << QPoint(959, 1);
        // The primary's origin is added after scaling: 10 + 100 and 20 + 50.
        QTest::newRow("primary not at root origin")
            << screen(1920, 1080, false, QPoint(100, 50)) << 10 << 20 << true << QPoint(110, 70);
    }

    void scaling()
    {
        QFETCH(ScreenGeometry, geometry);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, rounded);
        QFETCH(QPoint, expected);
        QCOMPARE(scaleToScreen(quint16(x), quint16(y), geometry, rounded ? Scaling::Rounded : Scaling::Truncated),
                 expected);
    }

    void twoFingerGesture()
    {
        RecordingTouchInjector touch;
        TouchStateMachine machine(touch);
        machine.handle(0, QPoint(100, 100));
        machine.handle(2, QPoint(200, 200));
        machine.handle(5, QPoint(210, 210));
        machine.handle(5, QPoint(220, 220));
        machine.handle(4, QPoint(110, 110)); // stored, not sent while two fingers are down
        machine.handle(3, QPoint());
        machine.handle(0, QPoint(300, 300)); // the flag is still set: both lift again first
        machine.handle(9, QPoint(1, 1));     // unknown action
        // Traced: the first down sends an up of contact 0 with an empty area, then the down and an
        // update at the same place, each with a 5 x 5 area centred on it. Action 2 adds contact 1,
        // and action 5 moves only contact 1. Action 4 sends nothing, yet both lifts from action 3
        // use 110,110 for contact 0. The next down lifts both again before its own down and
        // update, and action 9 sends nothing.
        QCOMPARE(describe(touch.frames()),
                 QStringList({
                     "c0 up 0,0 [0,0--1,-1]",
                     "c0 down 100,100 [98,98-102,102]",
                     "c0 update 100,100 [98,98-102,102]",
                     "c0 update 100,100 [98,98-102,102] + c1 down 200,200 [198,198-202,202]",
                     "c0 update 100,100 [98,98-102,102] + c1 update 210,210 [198,198-202,202]",
                     "c0 update 100,100 [98,98-102,102] + c1 update 220,220 [198,198-202,202]",
                     "c0 up 110,110 [98,98-102,102] + c1 up 220,220 [198,198-202,202]",
                     "c0 up 110,110 [98,98-102,102] + c1 up 220,220 [198,198-202,202]",
                     "c0 down 300,300 [298,298-302,302]",
                     "c0 update 300,300 [298,298-302,302]",
                 }));
    }

    void firstFingerUpWhileSecondIsDown()
    {
        RecordingTouchInjector touch;
        TouchStateMachine machine(touch);
        machine.handle(0, QPoint(10, 10));
        machine.handle(2, QPoint(20, 20));
        // Drops the setup frames, so only what the lifts send is compared.
        touch.clear();
        // The first lift after a second finger has come down sends nothing. Only the second lift
        // lifts contact 0, at the place where it went down.
        machine.handle(1, QPoint());
        QVERIFY(touch.frames().isEmpty());
        machine.handle(1, QPoint());
        QCOMPARE(describe(touch.frames()), QStringList({"c0 up 10,10 [8,8-12,12]"}));
    }

    void keysyms_data()
    {
        QTest::addColumn<quint32>("keysym");
        QTest::addColumn<bool>("known");
        QTest::addColumn<quint32>("local");
        // Most special keys map to themselves. The keypad space and KP_F1 become the ordinary
        // space and F1, and Caps_Lock and plain characters are not in the table.
        QTest::newRow("Shift_L") << 0xFFE1u << true << 0xFFE1u;
        QTest::newRow("Left") << 0xFF51u << true << 0xFF51u;
        QTest::newRow("KP_Home stays a keypad key") << 0xFF95u << true << 0xFF95u;
        QTest::newRow("KP_Space acts as space") << 0xFF80u << true << 0x20u;
        QTest::newRow("KP_F1 acts as F1") << 0xFF91u << true << 0xFFBEu;
        QTest::newRow("Alt_R") << 0xFFEAu << true << 0xFFEAu;
        QTest::newRow("Caps_Lock is not sent") << 0xFFE5u << false << 0u;
        QTest::newRow("a character is not in the table") << 0x61u << false << 0u;
    }

    void keysyms()
    {
        QFETCH(quint32, keysym);
        QFETCH(bool, known);
        QFETCH(quint32, local);
        // found starts at 0, so the rows for unknown keysyms hold whether lookup leaves it alone
        // or clears it.
        quint32 found = 0;
        QCOMPARE(KeysymTable::lookup(keysym, &found), known);
        QCOMPARE(found, local);
    }

    void characterKeysyms_data()
    {
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<quint32>("keysym");
        // Code points up to 0xFF keep their value, and above that the keysym is 0x1000000 plus the
        // code point. Carriage return becomes 0xFF0D, and other control characters give 0, meaning
        // no key.
        QTest::newRow("a") << 0x61u << 0x61u;
        QTest::newRow("e acute") << 0xE9u << 0xE9u;
        QTest::newRow("zhong") << 0x4E2Du << 0x1004E2Du;
        QTest::newRow("outside the basic plane") << 0x1F600u << 0x101F600u;
        QTest::newRow("carriage return") << 0x0Du << 0xFF0Du;
        QTest::newRow("other control") << 0x01u << 0u;
    }

    void characterKeysyms()
    {
        QFETCH(uint, codePoint);
        QFETCH(quint32, keysym);
        QCOMPARE(KeyInjection::keysymForCharacter(codePoint), keysym);
    }
};

QTEST_GUILESS_MAIN(InputMappingTest)
#include "tst_input_mapping.moc"
