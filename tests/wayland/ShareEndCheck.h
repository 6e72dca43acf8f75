#pragma once

#include "EngineCaster.h"
#include "EventRecorder.h"
#include "ReceiverSimulator.h"
#include "ShareDialogDriver.h"
#include "TestEnvironment.h"

#include <QtTest>

// What every row that ends the share from outside the cast checks: the cast
// ends with the capture failure that names the share's end, within EventMs
// of the fault, and sends no picture after it.
namespace sharecheck {

// From the fault to the event.
inline const int EventMs = 2000 * testenv::TimeFactor;
// Long enough for a cast that should have ended to show it has not.
inline const int QuietMs = 3000;

// The fault came at faultAt, the cast started at castStarted (both on the
// test's clock); `fault` names it in the log. Fails the running test
// otherwise: the caller returns on QTest::currentTestFailed().
inline void verifyEnded(EngineCaster &cast, ReceiverSimulator &receiver, double castStarted, double faultAt,
                        const char *fault)
{
    QVERIFY2(ReceiverSimulator::waitUntil([&] { return cast.events.codes().contains(STREAM_CAPTURE_FAILED); },
                                          ShareDialogDriver::AppearMs),
             "no capture failure event");
    const EventRecorder::Event ended = cast.events.events().last();
    QCOMPARE(ended.code, int(STREAM_CAPTURE_FAILED));
    QCOMPARE(ended.data, int(CAPTURE_SHARE_ENDED));
    const qint64 ms = qint64(ended.monotonicMs - faultAt);
    qInfo() << "capture failure event" << ms << "ms after" << fault;
    QVERIFY2(ms < EventMs, qPrintable(QString::number(ms)));
    // The window still changes, so a cast still going would send pictures.
    QTest::qWait(QuietMs);
    QCOMPARE(receiver.picturesSentAfter(ended.monotonicMs).size(), 0);
    // The send times are on the test's clock: the cast's own pictures count.
    QVERIFY(!receiver.picturesSentAfter(castStarted).isEmpty());
}

} // namespace sharecheck
