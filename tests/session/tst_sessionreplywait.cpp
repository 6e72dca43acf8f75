// Which reply a session request's wait takes, and whether it takes it as it
// comes or only when its time runs out, for the ways receivers number
// their replies.
#include "FedSocket.h"
#include "LogCapture.h"
#include "ReplyStream.h"
#include "SessionReplyBook.h"
#include "SessionReplyWait.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

constexpr int WaitMs = 1500;
// Taken as it came: well before the wait's end even on a loaded machine.
constexpr int AtOnceMs = WaitMs / 2;

QByteArray reply(const QByteArray &cseq, const QByteArray &body = QByteArray())
{
    return "RTSP/1.0 200 OK\r\nCSeq: " + cseq + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
        + body;
}

// One request: what arrived before it was written (dropped then), what
// comes while its wait runs, and what the wait must give.
struct Wait {
    int cseq;
    QVector<QByteArray> before;
    QVector<QByteArray> during;
    QByteArray body;
    bool atOnce;
};

} // namespace

Q_DECLARE_METATYPE(QVector<Wait>)

class SessionReplyWaitTest : public QObject
{
    Q_OBJECT

    QSharedPointer<LogCapture> log;

private slots:
    void initTestCase() { log = LogCapture::install(); }

    // A receiver's numbers are its own: taking one as ours is said. First,
    // while the line's rate limit is untouched.
    void otherNumbersAreLogged()
    {
        FedSocket socket({reply("0", "m"), reply("0", "ports")});
        ReplyStream replies;
        SessionReplyBook book;
        SessionReplyWait("SETUP", 0).run(replies, book, socket, WaitMs, {});
        log->clear();
        QCOMPARE(SessionReplyWait("SETUP", 1).run(replies, book, socket, WaitMs, {}), QByteArray("ports"));
        QVERIFY(!log->matching(QStringLiteral("Session reply with CSeq 0 taken for SETUP CSeq 1")).isEmpty());
    }

    void takesTheReplyToTheRequestInFlight_data()
    {
        QTest::addColumn<QVector<Wait>>("waits");
        const QByteArray late = reply("0", "machine");
        QTest::newRow("numbered as asked") << QVector<Wait>{{0, {}, {reply("0", "m")}, "m", true},
                                                            {1, {}, {reply("1", "ports")}, "ports", true}};
        QTest::newRow("every reply numbered 0") << QVector<Wait>{{0, {}, {reply("0", "m")}, "m", true},
                                                                 {1, {}, {reply("0", "ports")}, "ports", true}};
        // A reconnect: our numbers go on, the receiver's start again.
        QTest::newRow("numbered per connection from 0")
            << QVector<Wait>{{7, {}, {reply("0", "m")}, "m", true}, {8, {}, {reply("1", "ports")}, "ports", true}};
        QTest::newRow("numbered ahead") << QVector<Wait>{{1, {}, {reply("8", "ports")}, "ports", true}};
        // Request 0 is still waiting: its reply is late, not ours.
        QTest::newRow("late reply to a request still waiting")
            << QVector<Wait>{{0, {}, {}, "", false}, {1, {}, {reply("0", "m"), reply("1", "ports")}, "ports", true}};
        QTest::newRow("late reply met between requests")
            << QVector<Wait>{{0, {}, {}, "", false}, {1, {reply("0", "m")}, {reply("0", "ports")}, "ports", true}};
        QTest::newRow("rest of a reply after its wait")
            << QVector<Wait>{{0, {}, {late.left(20)}, "", false},
                             {1, {}, {late.mid(20), reply("0", "ports")}, "ports", true}};
        // Replies to no request: a lower number no longer tells, the exact
        // one is waited for.
        QTest::newRow("strays between requests")
            << QVector<Wait>{{0, {}, {reply("0", "m")}, "m", true},
                             {1, {reply("0"), reply("0")}, {reply("0", "x"), reply("1", "ports")}, "ports", true}};
        QTest::newRow("strays in a row")
            << QVector<Wait>{{0, {}, {reply("0", "m")}, "m", true},
                             {1, {}, {reply("0", "x") + reply("0", "y") + reply("1", "ports")}, "ports", true}};
        // After strays a lone lower one is taken only when the wait runs out.
        QTest::newRow("strays and no exact reply")
            << QVector<Wait>{{0, {}, {reply("0", "m")}, "m", true}, {1, {reply("0")}, {reply("0", "x")}, "x", false}};
    }

    void takesTheReplyToTheRequestInFlight()
    {
        QFETCH(QVector<Wait>, waits);
        FedSocket socket;
        ReplyStream replies;
        SessionReplyBook book;
        for (const Wait &wait : waits) {
            socket.queue(wait.before);
            replies.dropArrived(socket, SessionReplyWait::BudgetBytes,
                                [&book](const ReplyReader &reply) { book.dropped(reply); });
            socket.queue(wait.during);
            QElapsedTimer clock;
            clock.start();
            const QByteArray body = SessionReplyWait("SETUP", wait.cseq).run(replies, book, socket, WaitMs, {});
            const qint64 took = clock.elapsed();
            QCOMPARE(body, wait.body);
            if (wait.atOnce)
                QVERIFY2(took < AtOnceMs, qPrintable(QStringLiteral("CSeq %1: %2 ms").arg(wait.cseq).arg(took)));
            else
                QVERIFY2(took >= WaitMs - 10, qPrintable(QStringLiteral("CSeq %1: %2 ms").arg(wait.cseq).arg(took)));
        }
    }

};

QTEST_GUILESS_MAIN(SessionReplyWaitTest)
#include "tst_sessionreplywait.moc"
