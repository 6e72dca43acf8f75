// The password dialog: its sizes, the digit entry, and the check with the
// simulated receiver over the control text channel.
#include "BrivanoPasswordDialog.h"
#include "PasswordCheck.h"
#include "PasswordEntry.h"
#include "ReceiverSimulator.h"
#include "Rotate_Widget.h"

#include <QLabel>
#include <QLayout>
#include <QMutex>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTranslator>
#include <QtTest>

using namespace passwordentry;

namespace {

// Qt's debug output of the process, so no test misses a digit written there.
QMutex debugLock;
// These are the message texts captured by keepDebugLine. They are guarded by debugLock because Qt
// may log from any thread. cleanupTestCase scans them after all tests.
QStringList debugLines;
// This is the handler that was installed before the test's own, kept so that captured messages
// still reach it.
QtMessageHandler previousHandler = nullptr;

// The lock covers only the append, so it is released before the message is forwarded to
// previousHandler.
void keepDebugLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker locker(&debugLock);
        debugLines << message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// Returns a copy taken under the lock, so callers can iterate it without holding the mutex.
QStringList debugOutput()
{
    QMutexLocker locker(&debugLock);
    return debugLines;
}

// This is what boxes() reports for an empty entry: six empty boxes. Nines is all six filled with
// 9.
const QStringList NoDigits{"", "", "", "", "", ""};
const QStringList Nines{"9", "9", "9", "9", "9", "9"};

// Keeps only the simulator's text-channel messages whose command is CHECKPASSWORD, as raw bytes in
// recorded order, so other control messages do not disturb the comparisons.
QList<QByteArray> checkRequests(const ReceiverSimulator &sim)
{
    QList<QByteArray> requests;
    for (const QJsonObject &message : sim.records("text", "message"))
        if (message.value("command").toString() == "CHECKPASSWORD")
            requests << ReceiverSimulator::raw(message);
    return requests;
}

// Looks up a child widget by object name and returns its font's pixel size.
int pixelSize(const QObject &parent, const char *name)
{
    return parent.findChild<QWidget *>(QLatin1String(name))->font().pixelSize();
}

} // namespace

class TestPasswordDialog : public QObject
{
    Q_OBJECT

    QTranslator english;

private slots:
    void initTestCase()
    {
        // The English translation makes the comparisons with texts such as "Input Password:" and
        // "Password error!" hold. It is installed before any dialog is built.
        QVERIFY(english.load(QStringLiteral(":/res/res/en.qm")));
        QVERIFY(QCoreApplication::installTranslator(&english));
        // Messages are captured from here on, so they cover every test function that follows.
        previousHandler = qInstallMessageHandler(keepDebugLine);
    }

    // After every test has run, no captured line may contain any digit string typed below. At
    // least one message must equal "start send password...", which shows that the capture saw the
    // submissions.
    void cleanupTestCase()
    {
        // The digits typed in every test below.
        for (const QString &line : debugOutput())
            for (const char *digits : {"123456", "999999", "999996", "654321", "12345"})
                QVERIFY2(!line.contains(QLatin1String(digits)), qPrintable(line));
        QVERIFY(debugOutput().contains(QStringLiteral("start send password...")));
    }

    // Each row maps a screen side to the expected dialog size, main font and tip font. At 960 and
    // below, the base 600 x 404, 22 px and 18 px are kept.
    void metrics_data()
    {
        QTest::addColumn<int>("screenSide");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("font");
        QTest::addColumn<int>("tipFont");

        QTest::newRow("800") << 800 << QSize(600, 404) << 22 << 18;
        QTest::newRow("960") << 960 << QSize(600, 404) << 22 << 18;
        // Above 960 the factor is S / 1920, so the first step shrinks it.
        QTest::newRow("961") << 961 << QSize(300, 202) << 11 << 9;
        // 1366 / 1920 = 0.711: 600 gives 426.9, 404 gives 287.4, 22 gives 15.6 and 18 gives 12.8,
        // each truncated.
        QTest::newRow("1366") << 1366 << QSize(426, 287) << 15 << 12;
        QTest::newRow("1920") << 1920 << QSize(600, 404) << 22 << 18;
        // 2560 / 1920 = 4/3: 404 * 4/3 = 538.67 and 22 * 4/3 = 29.33, both truncated. 3840 doubles
        // everything exactly.
        QTest::newRow("2560") << 2560 << QSize(800, 538) << 29 << 24;
        QTest::newRow("3840") << 3840 << QSize(1200, 808) << 44 << 36;
    }

    void metrics()
    {
        QFETCH(int, screenSide);
        // metricsFor is called on its own with the side, so no screen of that size is needed.
        const BrivanoPasswordDialog::Metrics metrics = BrivanoPasswordDialog::metricsFor(screenSide);
        QTEST(metrics.size, "size");
        QTEST(metrics.fontPixelSize, "font");
        QTEST(metrics.tipFontPixelSize, "tipFont");
    }

    void construction()
    {
        BrivanoPasswordDialog dialog;
        const Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint;
        // Only the hint bits are compared; the window type bits are masked out.
        QCOMPARE(dialog.windowFlags() & ~Qt::WindowType_Mask, flags);
        QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Castwell"));
        QCOMPARE(dialog.findChild<QLabel *>("label_input_ps")->text(), QStringLiteral("Input Password:"));
        QCOMPARE(dialog.findChild<QPushButton *>("btn_connect")->text(), QStringLiteral("Connect"));
        // Before any showing, the six boxes hold "1". digitEntry sees them empty once showDialog
        // has run.
        QCOMPARE(boxes(&dialog), (QStringList{"1", "1", "1", "1", "1", "1"}));
        QCOMPARE(hint(&dialog), QString());
        QCOMPARE(page(&dialog), 0);
        auto *stack = dialog.findChild<QStackedWidget *>("stackedWidget");
        QCOMPARE(stack->widget(0)->objectName(), QStringLiteral("page_main"));
        QCOMPARE(stack->widget(1)->objectName(), QStringLiteral("page_loadding"));
        QVERIFY(qobject_cast<Rotate_Widget *>(stack->widget(1)->findChild<QWidget *>("widget_3")));

        // The offscreen screen is below the scaling limit.
        QCOMPARE(dialog.size(), QSize(600, 404));
        // The four main widgets use the base 22 px and the tip uses 18 px, as in the "800" and
        // "960" rows.
        for (const char *name : {"btn_connect", "label_input_ps", "label_1", "label_6"})
            QCOMPARE(pixelSize(dialog, name), 22);
        QCOMPARE(pixelSize(dialog, "label_ps_tip"), 18);
        QCOMPARE(dialog.findChild<QWidget *>("label_3")->font().weight(), int(QFont::Normal));
    }

    void formFitsSmallestScale()
    {
        // With the fonts of S = 961 the layout must let the dialog shrink to
        // 300 x 202, or the window would refuse the size.
        BrivanoPasswordDialog dialog;
        // 961 is the smallest scaled side in metrics_data: 300 x 202 with 11 px and a 9 px tip.
        const BrivanoPasswordDialog::Metrics metrics = BrivanoPasswordDialog::metricsFor(961);
        for (QWidget *widget : dialog.findChildren<QWidget *>()) {
            QFont font = widget->font();
            // The tip label gets the tip size and every other child the main size, as in the
            // dialog itself.
            font.setPixelSize(widget->objectName() == "label_ps_tip" ? metrics.tipFontPixelSize
                                                                      : metrics.fontPixelSize);
            widget->setFont(font);
        }
        // This is the layout's minimum for those fonts; it must fit inside the scaled size in both
        // directions.
        const QSize minimum = dialog.layout()->totalMinimumSize();
        QVERIFY2(minimum.width() <= metrics.size.width() && minimum.height() <= metrics.size.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(minimum.width()).arg(minimum.height())));
    }

    void digitEntry()
    {
        // Nothing listens: a submission fails at once, and none is made here.
        BrivanoPasswordDialog dialog;
        bool checked = false;
        ModalDriver driver([&] {
            QVERIFY(dialog.isVisible());
            // The dialog is centred on the 800 x 600 offscreen screen: ((800 - 600) / 2, (600 -
            // 404) / 2) = (100, 98).
            QCOMPARE(dialog.pos(), QPoint((800 - 600) / 2, (600 - 404) / 2));
            QCOMPARE(boxes(&dialog), NoDigits);
            // This is the hint colour while no check has failed; a rejection turns it red.
            QCOMPARE(hintStyle(&dialog), QStringLiteral("color: #a0ffffff;"));

            // Backspace on an empty entry changes nothing.
            backspace(&dialog);
            QCOMPARE(boxes(&dialog), NoDigits);
            // The letter and the space are ignored and only the digits fill boxes. The keypad 3
            // counts as a digit. Return with three digits neither submits nor clears.
            type(&dialog, "1a 2");
            QTest::keyClick(&dialog, Qt::Key_3, Qt::KeypadModifier);
            QTest::keyClick(&dialog, Qt::Key_Return);
            QCOMPARE(boxes(&dialog), (QStringList{"1", "2", "3", "", "", ""}));
            backspace(&dialog);
            QCOMPARE(boxes(&dialog), (QStringList{"1", "2", "", "", "", ""}));

            // Neither Escape nor a second showDialog touches it.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            // A second showDialog while the dialog is showing returns false at once and resets
            // neither the boxes nor the page.
            QVERIFY(!dialog.showDialog(QStringLiteral("127.0.0.1")));
            QCoreApplication::processEvents();
            QVERIFY(dialog.isVisible());
            QCOMPARE(boxes(&dialog), (QStringList{"1", "2", "", "", "", ""}));
            QCOMPARE(page(&dialog), 0);
            checked = true;
            clickClose(&dialog);
        });
        // Nothing listens at a fresh loopback address. Because the callback only closes the
        // dialog, showDialog returns false.
        QVERIFY(!dialog.showDialog(testenv::uniqueLoopbackAddress()));
        QVERIFY(checked);
        QVERIFY(!dialog.isVisible());
    }

    void wrongPasswordThenRightOne()
    {
        ReceiverSimulator sim;
        QVERIFY2(sim.start({"--password", "123456"}), qPrintable(sim.output()));
        BrivanoPasswordDialog dialog;
        // Each status is stored with the stacked page current when it was emitted: page 1 is the
        // checking page, page 0 the entry page.
        QList<QPair<int, int>> statuses; // status and the page it left showing
        connect(&dialog, &BrivanoPasswordDialog::SignalNotifyStatus, &dialog,
                [&](int status) { statuses.append({status, page(&dialog)}); });
        bool checked = false;
        ModalDriver driver([&] {
            type(&dialog, "999999");
            // The sixth digit submits at once: status 0 is emitted synchronously with the checking
            // page already shown.
            QCOMPARE(statuses, (QList<QPair<int, int>>{{0, 1}}));
            QTRY_COMPARE(hint(&dialog), QStringLiteral("Password error!"));
            QCOMPARE(hintStyle(&dialog), QStringLiteral("color: red;"));
            QCOMPARE(page(&dialog), 0);
            QVERIFY(dialog.isVisible());
            // The digits stay; a seventh is ignored, a new sixth submits again.
            QCOMPARE(boxes(&dialog), Nines);
            // With all six boxes filled, a seventh digit is dropped and starts no check, so the
            // count stays at 2.
            type(&dialog, "7");
            QCOMPARE(statuses.size(), 2);
            backspace(&dialog);
            // This turns the entry into 999996 and submits it. The simulator rejects it, adding
            // {0, 1} and {-1, 0} for a count of 4.
            type(&dialog, "6");
            QTRY_COMPARE(statuses.size(), 4);
            QCOMPARE(statuses.last(), qMakePair(-1, 0));
            backspace(&dialog, 6);
            QCOMPARE(boxes(&dialog), NoDigits);
            checked = true;
            // The right password ends with status 1 on page 0. The dialog closes itself, so
            // showDialog returns true.
            type(&dialog, "123456");
        });
        QVERIFY(dialog.showDialog(sim.bindAddress()));
        QVERIFY(checked);
        // There are three checks: two rejections (-1) and one acceptance (1), each preceded by 0
        // on the checking page.
        QCOMPARE(statuses, (QList<QPair<int, int>>{{0, 1}, {-1, 0}, {0, 1}, {-1, 0}, {0, 1}, {1, 0}}));
        QVERIFY(!dialog.isVisible());
        // The simulator expects the password 123456, so only the third request is accepted.
        QVERIFY(sim.waitForRecords("text", "message", 3));
        QCOMPARE(checkRequests(sim), (QList<QByteArray>{"CHECKPASSWORD\r\n999999\r\n\r\n",
                                                        "CHECKPASSWORD\r\n999996\r\n\r\n",
                                                        "CHECKPASSWORD\r\n123456\r\n\r\n"}));
        // One connection per check.
        QCOMPARE(sim.records("text", "connect").size(), 3);

        // Reused: the next showing starts from a clean page.
        ModalDriver again([&] {
            // A reused dialog starts again with empty boxes, no hint and the idle hint colour.
            QCOMPARE(boxes(&dialog), NoDigits);
            QCOMPARE(hint(&dialog), QString());
            QCOMPARE(hintStyle(&dialog), QStringLiteral("color: #a0ffffff;"));
            clickClose(&dialog);
        });
        QVERIFY(!dialog.showDialog(sim.bindAddress()));
    }

    void connectSendsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("typed");
        // Connect sends whatever was typed, even fewer than six digits or none.
        QTest::newRow("nothing") << QString();
        QTest::newRow("two digits") << QStringLiteral("12");
        QTest::newRow("five digits") << QStringLiteral("12345");
    }

    void connectSendsWhatWasTyped()
    {
        QFETCH(QString, typed);
        ReceiverSimulator sim; // accepts any password
        QVERIFY2(sim.start(), qPrintable(sim.output()));
        BrivanoPasswordDialog dialog;
        ModalDriver driver([&] {
            type(&dialog, typed);
            clickConnect(&dialog);
        });
        // The simulator started without a password accepts anything, so showDialog returns true.
        QVERIFY(dialog.showDialog(sim.bindAddress()));
        QVERIFY(sim.waitForRecords("text", "message"));
        // For "12" the request is "CHECKPASSWORD\r\n12\r\n\r\n". For "nothing" it is
        // "CHECKPASSWORD\r\n\r\n\r\n".
        QCOMPARE(checkRequests(sim), QList<QByteArray>{"CHECKPASSWORD\r\n" + typed.toLatin1() + "\r\n\r\n"});
    }

    void receiverThatNeverAnswers()
    {
        // This server accepts connections but never writes, so every check sent to it goes
        // unanswered.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress(testenv::uniqueLoopbackAddress()), ControlTextChannel::Port));
        BrivanoPasswordDialog dialog;
        bool failed = false;
        ModalDriver driver([&] {
            type(&dialog, "654321");
            // Silence counts as a wrong password. It must show within the check's reply timeout
            // plus a 5 s margin.
            QTRY_COMPARE_WITH_TIMEOUT(hint(&dialog), QStringLiteral("Password error!"),
                                      PasswordCheck::ReplyTimeoutMs + 5000);
            failed = true;
            clickClose(&dialog);
        });
        QVERIFY(!dialog.showDialog(testenv::uniqueLoopbackAddress()));
        QVERIFY(failed);
        // The connection may already be queued or may still arrive within a second.
        QVERIFY(silent.hasPendingConnections() || silent.waitForNewConnection(1000));
        QTcpSocket *peer = silent.nextPendingConnection();
        const QByteArray request("CHECKPASSWORD\r\n654321\r\n\r\n");
        QByteArray received;
        // Reads accumulate until the whole request has come, since it may arrive in pieces.
        QTRY_VERIFY((received += peer->readAll()).size() >= request.size());
        QCOMPARE(received, request);
    }

    void checkHoldsNoWindowAndEndsWithTheClose()
    {
        // The receiver takes the request and keeps quiet until the dialog
        // has been closed; then it says yes, too late.
        QTcpServer receiver;
        const QString address = testenv::uniqueLoopbackAddress();
        QVERIFY(receiver.listen(QHostAddress(address), ControlTextChannel::Port));
        BrivanoPasswordDialog dialog;
        QList<int> statuses;
        connect(&dialog, &BrivanoPasswordDialog::SignalNotifyStatus, &dialog,
                [&](int status) { statuses.append(status); });
        qint64 longestGapMs = 0;
        QElapsedTimer closing;
        ModalDriver driver([&] {
            type(&dialog, "123456");
            QCOMPARE(page(&dialog), 1);
            auto *checking = dialog.findChild<QLabel *>(QStringLiteral("label_checking"));
            QVERIFY(checking);
            QVERIFY(checking->isVisible());
            QCOMPARE(checking->text(), QStringLiteral("Checking the password..."));

            // The window's thread keeps running its events while the
            // receiver is silent: no step of the wait holds it.
            QTcpSocket *peer = nullptr;
            QElapsedTimer watching;
            watching.start();
            QByteArray request;
            // The loop waits in 20 ms steps for 1.5 s. A step that takes much longer means the
            // event loop was blocked by the check.
            while (watching.elapsed() < 1500) {
                QElapsedTimer step;
                step.start();
                QTest::qWait(20);
                longestGapMs = qMax(longestGapMs, step.elapsed());
                // The server's connection is taken once; its bytes are gathered on every later
                // step.
                if (!peer && receiver.hasPendingConnections())
                    peer = receiver.nextPendingConnection();
                if (peer)
                    request += peer->readAll();
            }
            QVERIFY(peer);
            QCOMPARE(request, QByteArray("CHECKPASSWORD\r\n123456\r\n\r\n"));
            QCOMPARE(page(&dialog), 1);

            // The answer reaches the check while this thread is busy, so it
            // is on its way to the dialog when the close comes.
            peer->write("success");
            peer->flush();
            // This thread runs no events for 300 ms, so the reply reaches the check before the
            // close is processed.
            QThread::msleep(300);
            // Times the close, from the click until showDialog returns.
            closing.start();
            clickClose(&dialog);
        });
        QVERIFY(!dialog.showDialog(address));
        const qint64 closeMs = closing.elapsed();
        qInfo("events held at most %lld ms during the check; the close took %lld ms", longestGapMs, closeMs);
        // Both bounds are 1000 ms: 20 ms steps may stretch, but the check must never hold the
        // thread for a second.
        QVERIFY2(longestGapMs < 1000, qPrintable(QStringLiteral("events held %1 ms").arg(longestGapMs)));
        QVERIFY2(closeMs < 1000, qPrintable(QStringLiteral("the close took %1 ms").arg(closeMs)));
        // The late "success" adds no status, and the close makes showDialog return false.
        QCOMPARE(statuses, QList<int>{BrivanoPasswordDialog::CheckStarted});

        // The late answer belongs to no check: the next showing is left alone.
        ModalDriver again([&] {
            // This gives any stale reply time to act on the new showing before it is checked.
            QTest::qWait(300);
            QVERIFY(dialog.isVisible());
            QCOMPARE(page(&dialog), 0);
            QCOMPARE(hint(&dialog), QString());
            clickClose(&dialog);
        });
        QVERIFY(!dialog.showDialog(address));
        QCOMPARE(statuses, QList<int>{BrivanoPasswordDialog::CheckStarted});
    }

    void unreachableReceiverFails()
    {
        // The check fails both with no listener at a fresh loopback address and with an empty
        // address.
        QVERIFY(!PasswordCheck::run(testenv::uniqueLoopbackAddress(), QStringLiteral("123456")));
        QVERIFY(!PasswordCheck::run(QString(), QStringLiteral("123456")));
    }

    void replyAccepted_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        // The rows show the rule: the reply counts as accepted if "success" appears,
        // case-sensitively, before any NUL. So "successful" passes, while "fail\0success" does
        // not.
        QTest::newRow("success") << QByteArray("success") << true;
        QTest::newRow("inside a longer text") << QByteArray("check: successful\r\n") << true;
        QTest::newRow("capital S") << QByteArray("Success") << false;
        QTest::newRow("failed") << QByteArray("failed") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("after a NUL") << QByteArray("fail\0success", 12) << false;
        QTest::newRow("before a NUL") << QByteArray("success\0junk", 12) << true;
    }

    void replyAccepted()
    {
        QFETCH(QByteArray, reply);
        // accepts is tested on raw bytes, without any dialog or socket.
        QTEST(PasswordCheck::accepts(reply), "accepted");
    }
};

QTEST_MAIN(TestPasswordDialog)
#include "tst_passworddialog.moc"
