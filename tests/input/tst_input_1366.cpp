/*
 * Injects one receiver message per row through the full X path: an XTestInputInjector on an
 * XcbConnection, with a PointerTouchInjector under InputInjection. The display's primary monitor
 * must be 1366 x 768, and each row compares the first event the test window receives. Each row
 * builds its own window and injector chain.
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

// Receiver positions land on a 1366 x 768 screen as the two mouse forms and
// touch scale them.
class Input1366Test : public QObject
{
    Q_OBJECT

private slots:
    void positions_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("move");
        // Receiver coordinates are scaled from 1920 x 1080. 1919 gives 1919 * 1366 / 1920 =
        // 1365.29 and 1079 gives 767.29, so truncation and rounding agree on 1365,767. 1 gives
        // 0.71, which truncates to 0 but rounds to 1.
        QTest::newRow("type 5 last column truncates")
            << ControlMessage::mouseBigEndian(3, 1919, 1079).toBytes() << "move 1365,767";
        QTest::newRow("type 6 last column rounds")
            << ControlMessage::mouseLittleEndian(2, 1919, 1079).toBytes() << "move 1365,767";
        QTest::newRow("type 5 at 1 truncates to 0") << ControlMessage::mouseBigEndian(3, 1, 1).toBytes() << "move 0,0";
        QTest::newRow("type 6 at 1 rounds to 1") << ControlMessage::mouseLittleEndian(2, 1, 1).toBytes() << "move 1,1";
        // 960 * 1366 / 1920 = 683 and 540 * 768 / 1080 = 384, both exact.
        QTest::newRow("touch centre") << ControlMessage::touch(0, 960, 540).toBytes() << "move 683,384";
        // 65535 is far past the frame and is held to the last pixel.
        QTest::newRow("beyond the frame") << ControlMessage::mouseBigEndian(3, 65535, 65535).toBytes()
                                          << "move 1365,767";
    }

    void positions()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, move);
        XEventWindow window;
        QVERIFY(window.isValid());
        // The pointer is parked away from every target, so each row's position shows up as a move.
        window.reset(QPoint(300, 300));
        XcbConnection connection;
        XTestInputInjector input(connection);
        PointerTouchInjector touch(input);
        InputInjection injection(input, touch, {});
        const ScreenGeometry geometry = ScreenGeometry::of(Monitors(connection));
        QCOMPARE(geometry.primarySize, QSize(1366, 768));
        injection.handle(ControlMessage::fromBytes(message.constData()), geometry);
        // Releases whatever the message left pressed, such as the touch row's button, so no row
        // leaves the display with input held; only the first event is checked.
        injection.releaseAll();
        const QStringList events = window.collect();
        QVERIFY2(!events.isEmpty() && events.first() == move, qPrintable(events.join(',')));
    }
};

QTEST_GUILESS_MAIN(Input1366Test)
#include "tst_input_1366.moc"
