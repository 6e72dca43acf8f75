/*
 * Tests the Toast window: where placementFor() puts it for a screen size, the flags and label set
 * up at construction, the fade-in, stay and fade-out of showMessage(), dismissal by mouse or
 * touch, the cross-thread toast() call, and the process-wide toastInstance(). A message handler
 * installed for the whole run drops the offscreen platform's opacity notices and passes every
 * other message on. Timed checks poll with the QTRY macros, each bounded by LifeTimeoutMs.
 * OpacityWatch samples the opacity every 5 ms while the event loop spins, to catch any overshoot
 * above the shown level. Tests that read the log install LogCapture before building the toast, so
 * lines the constructor writes are caught too.
 */
#include "LogCapture.h"
#include "Toast.h"

#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QTouchEvent>
#include <QtTest>

#include <algorithm>

namespace {

// Upper bound for every polled wait and for joining the worker thread. It does not limit the 60000
// ms messages: those tests either dismiss the toast or only check it while it is still shown.
constexpr int LifeTimeoutMs = 10000;
// The opacity a fully faded-in toast holds. messageFadesInStaysAndFadesOut also requires that no
// sample ever rises above it.
constexpr double ShownOpacity = 0.7;
// The opacity is stored in 1/255 steps.
constexpr double OpacityStep = 1.0 / 255;

// Set from qInstallMessageHandler's return value in initTestCase and put back in cleanupTestCase.
// dropOffscreenNotices forwards to it.
QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform warns on every opacity step; the opacity itself is
// still kept by the widget, which is what the tests read.
void dropOffscreenNotices(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only messages with this prefix are dropped. Every other message reaches the previous
    // handler, so other warnings are still reported.
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        g_previousHandler(type, context, message);
}

// Allows one 1/255 step below 0.7 because the stored opacity is quantised. A value that came back
// as 178/255 ≈ 0.698 still counts as shown.
bool fullyShown(const Toast &toast)
{
    return toast.isVisible() && toast.windowOpacity() >= ShownOpacity - OpacityStep;
}

QString shownText(const Toast &toast)
{
    // Requires a QLabel child named "message". findChild returns null when there is none, and that
    // null is dereferenced here.
    return toast.findChild<QLabel *>(QStringLiteral("message"))->text();
}

// Records the highest opacity the toast reaches while the object lives.
class OpacityWatch : public QObject
{
public:
    // The QObject timer fires only while an event loop runs, which here means during the QTRY and
    // qWait calls. The watch holds a reference, so it is declared after the toast and destroyed
    // before it.
    explicit OpacityWatch(const Toast &toast)
        : m_toast(toast)
    {
        startTimer(5);
    }
    // Stays 0 until a sample finds the toast visible.
    double highest() const { return m_highest; }

protected:
    // A hidden toast is not sampled, so whatever opacity it keeps after hiding is not counted.
    void timerEvent(QTimerEvent *) override
    {
        if (m_toast.isVisible())
            m_highest = std::max(m_highest, m_toast.windowOpacity());
    }

private:
    // Borrowed, not owned; the toast must outlive the watch.
    const Toast &m_toast;
    double m_highest = 0;
};

} // namespace

class TestToast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void placement_data();
    void placement();
    void construction();
    void messageFadesInStaysAndFadesOut();
    void secondMessageRestartsTheCount();
    void clickOrTouchDismisses_data();
    void clickOrTouchDismisses();
    void newMessageSurvivesRunningFadeOut();
    void toastFromAnotherThreadShowsTwoSeconds();
    void oneInstanceForTheProcess();
};

void TestToast::initTestCase()
{
    // Installed once for every test function, before any toast exists.
    g_previousHandler = qInstallMessageHandler(dropOffscreenNotices);
}

void TestToast::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
}

void TestToast::placement_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("fontPixelSize");

    // x centres the box: (1366 - 350) / 2 = 508. 1366 / 5 = 273.2 is below 350, so the width stays
    // at 350.
    QTest::newRow("1366x768") << QSize(1366, 768) << QRect(508, 478, 350, 50) << 25;
    // A fifth of the width must exceed 350 to count; 350.2 truncates to 350.
    QTest::newRow("1750 wide") << QSize(1750, 1000) << QRect(700, 633, 350, 50) << 25;
    QTest::newRow("1751 wide") << QSize(1751, 1000) << QRect(700, 633, 350, 50) << 25;
    // Here a fifth of the width wins: 1920 / 5 = 384, and x = (1920 - 384) / 2 = 768.
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QRect(768, 684, 384, 54) << 27;
    QTest::newRow("2560x1440") << QSize(2560, 1440) << QRect(1024, 911, 512, 73) << 36;
    QTest::newRow("3840x2160") << QSize(3840, 2160) << QRect(1536, 1367, 768, 109) << 54;
}

void TestToast::placement()
{
    QFETCH(QSize, screen);
    QFETCH(QRect, geometry);
    QFETCH(int, fontPixelSize);

    // placementFor() is static and takes only a size, so these rows need no screen and no window.
    const Toast::Placement placement = Toast::placementFor(screen);
    QCOMPARE(placement.geometry, geometry);
    QCOMPARE(placement.fontPixelSize, fontPixelSize);
}

void TestToast::construction()
{
    // Installed before the Toast is built so that the line its constructor logs is captured.
    const QSharedPointer<LogCapture> log = LogCapture::install();
    Toast toast;
    const Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    QCOMPARE(toast.windowFlags() & flags, flags);
    QVERIFY(toast.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(toast.testAttribute(Qt::WA_AcceptTouchEvents));
    QVERIFY(!toast.isVisible());
    QVERIFY(!toast.parent());
    QCOMPARE(toast.windowTitle(), QStringLiteral("Dialog"));
    // Exactly one line, with the handle in decimal. The fade-in line checked in
    // messageFadesInStaysAndFadesOut writes it in hex.
    QCOMPARE(log->matching(QStringLiteral("Toast Handle  %1").arg(toast.winId())).size(), 1);

    // Placed for the real screen (the offscreen platform's 800 x 600).
    const Toast::Placement expected = Toast::placementFor(QSize(800, 600));
    QCOMPARE(toast.geometry(), expected.geometry);
    const QLabel *label = toast.findChild<QLabel *>(QStringLiteral("message"));
    QCOMPARE(label->font().pixelSize(), expected.fontPixelSize);
    QCOMPARE(label->font().weight(), int(QFont::Bold));
    QVERIFY(label->wordWrap());
}

void TestToast::messageFadesInStaysAndFadesOut()
{
    const QSharedPointer<LogCapture> log = LogCapture::install();
    Toast toast;
    OpacityWatch watch(toast);

    // Right after showMessage() the toast is visible and nearly transparent; the fade-in has only
    // just begun.
    toast.showMessage(QStringLiteral("abc"), 1000);
    QVERIFY(toast.isVisible());
    QCOMPARE(shownText(toast), QStringLiteral("abc"));
    QVERIFY(toast.windowOpacity() < 0.1);
    QCOMPARE(toast.geometry(), Toast::placementFor(QSize(800, 600)).geometry);

    // The order matters: the toast first reaches full opacity and only then hides, all within the
    // 1000 ms life plus the fades.
    QTRY_VERIFY_WITH_TIMEOUT(fullyShown(toast), LifeTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!toast.isVisible(), LifeTimeoutMs);
    QVERIFY2(watch.highest() <= ShownOpacity, qPrintable(QString::number(watch.highest())));

    QCOMPARE(log->matching(QStringLiteral("Toast showMessage: \"abc\"")).size(), 1);
    // The pattern has no wildcards, so the quotes, double spaces and hex handle must match the
    // logged line exactly.
    const QRegularExpression fadeIn(QStringLiteral("Toast fade in with title is  \"Dialog\"  Handle:  \"%1\"")
                                        .arg(QString::number(toast.winId(), 16)));
    QCOMPARE(log->matching(QStringLiteral("Toast fade in")).filter(fadeIn).size(), 1);
}

void TestToast::secondMessageRestartsTheCount()
{
    Toast toast;
    toast.showMessage(QStringLiteral("first"), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(fullyShown(toast), LifeTimeoutMs);
    // Kept so the second message can be shown to reuse the same native window rather than a new
    // one.
    const WId box = toast.winId();

    toast.showMessage(QStringLiteral("second"), 5000);
    QCOMPARE(shownText(toast), QStringLiteral("second"));
    QCOMPARE(toast.winId(), box);
    // The second message fades in again from near transparency.
    QVERIFY(toast.windowOpacity() < 0.1);

    // Well past the first message's end the second is still fully shown.
    QTest::qWait(1500);
    // 1500 ms is past the first message's 1000 ms life, so the 5000 ms of the second message must
    // have replaced the first timer.
    QVERIFY(fullyShown(toast));
    QTRY_VERIFY_WITH_TIMEOUT(!toast.isVisible(), LifeTimeoutMs);
}

void TestToast::clickOrTouchDismisses_data()
{
    // The touch rows carry real QEvent type values; 0 is none of these and marks the mouse row.
    QTest::addColumn<int>("eventType"); // 0: mouse press

    QTest::newRow("mouse press") << 0;
    QTest::newRow("touch begin") << int(QEvent::TouchBegin);
    QTest::newRow("touch update") << int(QEvent::TouchUpdate);
    QTest::newRow("touch end") << int(QEvent::TouchEnd);
}

void TestToast::clickOrTouchDismisses()
{
    QFETCH(int, eventType);

    Toast toast;
    toast.showMessage(QStringLiteral("tap"), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(fullyShown(toast), LifeTimeoutMs);

    if (eventType == 0) {
        // The right button is used to show that any button dismisses, not only the left.
        QTest::mousePress(&toast, Qt::RightButton);
    } else {
        // A bare touch event with only its type set, sent directly, so no touch device is needed.
        QTouchEvent touch{QEvent::Type(eventType)};
        // QWidget::event would ignore it; the toast keeps it accepted.
        QObject &target = toast;
        // QObject::event is public while QWidget's override is protected, hence the QObject
        // reference; virtual dispatch still reaches the toast's own override.
        QVERIFY(target.event(&touch));
        QVERIFY(touch.isAccepted());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!toast.isVisible(), LifeTimeoutMs);
}

void TestToast::newMessageSurvivesRunningFadeOut()
{
    Toast toast;
    toast.showMessage(QStringLiteral("one"), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(fullyShown(toast), LifeTimeoutMs);

    // The click starts a fade-out, and the new message arrives while it is still running. That
    // fade-out must not hide the toast when it ends.
    QTest::mouseClick(&toast, Qt::LeftButton);
    toast.showMessage(QStringLiteral("two"), 60000);

    // The dismissed message's fade-out would have ended long before.
    QTest::qWait(1500);
    QVERIFY(fullyShown(toast));
    QCOMPARE(shownText(toast), QStringLiteral("two"));
}

void TestToast::toastFromAnotherThreadShowsTwoSeconds()
{
    Toast toast;
    // QSignalSpy records in the emitting thread, so the emission is counted as soon as the worker
    // has run.
    QSignalSpy emitted(&toast, &Toast::showMessageSignal);

    // The lambda holds the toast by reference; wait() joins the worker before the toast goes out
    // of scope.
    std::unique_ptr<QThread> worker(QThread::create([&toast] { toast.toast(QStringLiteral("from worker")); }));
    worker->start();
    QVERIFY(worker->wait(LifeTimeoutMs));

    QCOMPARE(emitted.size(), 1);
    QCOMPARE(emitted.first().at(0).toString(), QStringLiteral("from worker"));
    // toast() always asks for a 2000 ms life, whatever the text.
    QCOMPARE(emitted.first().at(1).toInt(), 2000);

    // Shown on the GUI thread, where its timer can run: it ends by itself.
    QTRY_VERIFY_WITH_TIMEOUT(toast.isVisible(), LifeTimeoutMs);
    QCOMPARE(shownText(toast), QStringLiteral("from worker"));
    QTRY_VERIFY_WITH_TIMEOUT(!toast.isVisible(), LifeTimeoutMs);
}

void TestToast::oneInstanceForTheProcess()
{
    // The same pointer on each call. It has no parent and starts hidden, and the test does not
    // delete it.
    Toast *first = toastInstance();
    QVERIFY(first);
    QCOMPARE(toastInstance(), first);
    QVERIFY(!first->parent());
    QVERIFY(!first->isVisible());
}

QTEST_MAIN(TestToast)
#include "tst_toast.moc"
