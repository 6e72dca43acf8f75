// What the portal's input queue gives up when the desktop falls behind: a
// remote desktop portal of the test's own on a private session bus records
// the calls in the order it takes them and holds its answers while the test
// says it is busy. Whatever burst the receiver sends, every press that went
// out is released, a release is never lost, and the pointer ends where the
// receiver left it.
#include "PortalInputInjector.h"
#include "PortalRequest.h"
#include "PortalTouchInjector.h"
#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <map>
#include <memory>

namespace {

const QString Session = QStringLiteral("/org/freedesktop/portal/desktop/session/1_1/test");
const quint32 Node = 42;
// The portal's own connection to the private bus.
const QString Bus = QStringLiteral("portal");

struct Call
{
    QString method;
    QVariantList arguments; // after the session and the options
};

} // namespace

// The portal's RemoteDesktop input methods. Answers at once, or holds every
// answer (and so the sender's next call) while busy.
class FakeRemoteDesktop : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.RemoteDesktop")

public:
    std::vector<Call> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    size_t count() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls.size();
    }
    Q_INVOKABLE void setBusy(bool busy)
    {
        m_busy = busy;
        if (busy)
            return;
        for (const QDBusMessage &m : m_held)
            QDBusConnection(Bus).send(m.createReply());
        m_held.clear();
    }

public slots:
    void NotifyPointerMotionAbsolute(const QDBusObjectPath &, const QVariantMap &, uint stream, double x, double y)
    {
        take(QStringLiteral("motion"), {stream, x, y});
    }
    void NotifyPointerButton(const QDBusObjectPath &, const QVariantMap &, int button, uint state)
    {
        take(QStringLiteral("button"), {button, state});
    }
    void NotifyPointerAxisDiscrete(const QDBusObjectPath &, const QVariantMap &, uint axis, int steps)
    {
        take(QStringLiteral("axis"), {axis, steps});
    }
    void NotifyKeyboardKeysym(const QDBusObjectPath &, const QVariantMap &, int keysym, uint state)
    {
        take(QStringLiteral("key"), {keysym, state});
    }
    void NotifyTouchDown(const QDBusObjectPath &, const QVariantMap &, uint stream, uint slot, double x, double y)
    {
        take(QStringLiteral("down"), {slot, stream, x, y});
    }
    void NotifyTouchMotion(const QDBusObjectPath &, const QVariantMap &, uint stream, uint slot, double x, double y)
    {
        take(QStringLiteral("touchmotion"), {slot, stream, x, y});
    }
    void NotifyTouchUp(const QDBusObjectPath &, const QVariantMap &, uint slot)
    {
        take(QStringLiteral("up"), {slot});
    }

private:
    void take(const QString &method, const QVariantList &arguments)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_calls.push_back({method, arguments});
        }
        if (!m_busy)
            return;
        setDelayedReply(true);
        m_held.push_back(message());
    }

    mutable QMutex m_mutex;
    std::vector<Call> m_calls;
    // On the portal's thread only.
    bool m_busy = false;
    std::vector<QDBusMessage> m_held;
};

class TestPortalInputQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void burstThatFitsArrivesWhole();
    void burstBeyondTheQueueLeavesNothingHeld_data();
    void burstBeyondTheQueueLeavesNothingHeld();
    void movesDuringAStallEndWhereTheReceiverLeftThePointer();
    void touchBurstLiftsEveryContact();

private:
    void setBusy(bool busy);
    // Until the portal has taken count calls and nothing more came for a while.
    std::vector<Call> settle();
    static PortalScreenCast::InputTarget target();

    PrivateBus m_bus;
    QThread m_portalThread;
    std::unique_ptr<FakeRemoteDesktop> m_portal;
};

PortalScreenCast::InputTarget TestPortalInputQueue::target()
{
    PortalScreenCast::InputTarget t;
    t.session = Session;
    t.devices = PortalScreenCast::AllDevices;
    t.stream.nodeId = Node;
    t.stream.size = QSize(1920, 1080);
    return t;
}

void TestPortalInputQueue::initTestCase()
{
    QVERIFY2(m_bus.start(), qPrintable(m_bus.failure()));
    // The sender talks to the session bus, which is this one from now on.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toLocal8Bit());
    m_portalThread.start();
    m_portal = std::make_unique<FakeRemoteDesktop>();
    m_portal->moveToThread(&m_portalThread);
    QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address(), Bus);
    QVERIFY(bus.isConnected());
    QVERIFY(bus.registerService(PortalRequest::Service));
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), m_portal.get(),
                               QDBusConnection::ExportAllSlots));
}

void TestPortalInputQueue::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(Bus);
    QMetaObject::invokeMethod(m_portal.get(), [this] { m_portal.reset(); }, Qt::BlockingQueuedConnection);
    m_portalThread.quit();
    m_portalThread.wait();
}

void TestPortalInputQueue::init()
{
    setBusy(false);
    settle();
}

void TestPortalInputQueue::setBusy(bool busy)
{
    QMetaObject::invokeMethod(m_portal.get(), "setBusy", Qt::BlockingQueuedConnection, Q_ARG(bool, busy));
}

std::vector<Call> TestPortalInputQueue::settle()
{
    // Quiet for half a second, within 60 s.
    QElapsedTimer clock;
    clock.start();
    size_t seen = m_portal->count();
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 500 && clock.elapsed() < 60000) {
        QTest::qWait(20);
        const size_t now = m_portal->count();
        if (now != seen) {
            seen = now;
            quiet.restart();
        }
    }
    return m_portal->calls();
}

namespace {

// The calls from index from on, and what each press of a button or key
// became: held is what stayed down at the end.
struct Replay
{
    int clicks = 0;
    int keyTaps = 0;
    int releasesWithoutPress = 0;
    std::map<std::pair<QString, int>, bool> down;
    QPointF pointer{-1, -1};
    QPointF pressedAt{-1, -1};
    int clicksAtTheirMove = 0;

    bool held() const
    {
        for (const auto &d : down) {
            if (d.second)
                return true;
        }
        return false;
    }
};

Replay replay(const std::vector<Call> &calls, size_t from)
{
    Replay r;
    for (size_t i = from; i < calls.size(); ++i) {
        const Call &c = calls[i];
        if (c.method == QLatin1String("motion")) {
            r.pointer = QPointF(c.arguments[1].toDouble(), c.arguments[2].toDouble());
            continue;
        }
        const bool button = c.method == QLatin1String("button");
        const bool key = c.method == QLatin1String("key");
        const bool touch = c.method == QLatin1String("down") || c.method == QLatin1String("up");
        if (!button && !key && !touch)
            continue;
        const int code = c.arguments[0].toInt();
        const bool press = touch ? c.method == QLatin1String("down") : c.arguments[1].toUInt() == 1;
        bool &down = r.down[{touch ? QStringLiteral("touch") : c.method, code}];
        if (press) {
            down = true;
            if (button)
                r.pressedAt = r.pointer;
            continue;
        }
        if (!down)
            ++r.releasesWithoutPress;
        down = false;
        if (button) {
            ++r.clicks;
            if (r.pressedAt == r.pointer)
                ++r.clicksAtTheirMove;
        }
        if (key && code == 'a')
            ++r.keyTaps;
    }
    return r;
}

QPoint clickPoint(int i)
{
    return QPoint(100 + (i * 37) % 1700, 100 + (i * 53) % 900);
}

} // namespace

// 1000 clicks at as many places and 300 taps of "a" while the desktop is
// stalled (a receiver sends such a burst after a network stall): the queue
// holds them, and once the desktop answers again all of it arrives, each
// click where its move put the pointer.
void TestPortalInputQueue::burstThatFitsArrivesWhole()
{
    const size_t from = m_portal->count();
    PortalInputInjector input(target());
    setBusy(true);
    for (int i = 0; i < 1000; ++i) {
        input.movePointer(clickPoint(i));
        input.setButton(1, true);
        input.setButton(1, false);
    }
    for (int i = 0; i < 300; ++i)
        input.typeKeysym('a');
    setBusy(false);
    const Replay r = replay(settle(), from);
    QCOMPARE(r.clicks, 1000);
    QCOMPARE(r.clicksAtTheirMove, 1000);
    QCOMPARE(r.keyTaps, 300);
    QVERIFY(!r.held());
    QCOMPARE(r.releasesWithoutPress, 0);
}

void TestPortalInputQueue::burstBeyondTheQueueLeavesNothingHeld_data()
{
    QTest::addColumn<bool>("castEndsInTheBurst");
    QTest::addColumn<bool>("holdKeyAcrossBurst");
    QTest::newRow("5000 clicks") << false << false;
    QTest::newRow("a key held over 5000 clicks") << false << true;
    // The injector goes while its queue is full and the desktop answers again
    // only 100 ms later: what it holds is let go, what it never saw is dropped.
    QTest::newRow("the cast ends in the burst") << true << true;
}

// Far more than the queue holds: whole clicks are given up, never a release;
// a key held before the burst is let go after it; the injector's releaseAll
// releases what the desktop holds and nothing else.
void TestPortalInputQueue::burstBeyondTheQueueLeavesNothingHeld()
{
    QFETCH(bool, castEndsInTheBurst);
    QFETCH(bool, holdKeyAcrossBurst);
    const int clicks = 5000;
    const size_t from = m_portal->count();
    {
        PortalInputInjector input(target());
        if (holdKeyAcrossBurst)
            input.setKey(0xffe3, true); // Control_L
        settle();
        setBusy(true);
        for (int i = 0; i < clicks; ++i) {
            input.movePointer(clickPoint(i));
            input.setButton(1, true);
            if (castEndsInTheBurst && i == clicks / 2)
                break;
            input.setButton(1, false);
            input.typeKeysym('a');
        }
        if (castEndsInTheBurst) {
            QMetaObject::invokeMethod(m_portal.get(), [this] {
                QTimer::singleShot(100, m_portal.get(), [this] { m_portal->setBusy(false); });
            });
        } else {
            if (holdKeyAcrossBurst)
                input.setKey(0xffe3, false);
            setBusy(false);
            settle();
        }
    }
    const Replay r = replay(settle(), from);
    qInfo() << r.clicks << "of" << clicks << "clicks and" << r.keyTaps << "taps arrived";
    QVERIFY(r.clicks < clicks);
    QVERIFY2(!r.held(), "a button or key stayed down");
    QCOMPARE(r.releasesWithoutPress, 0);
    QCOMPARE(r.clicksAtTheirMove, r.clicks);
    if (holdKeyAcrossBurst)
        QVERIFY(r.down.count({QStringLiteral("key"), 0xffe3}));
    else
        QVERIFY(r.clicks > 0);
}

// A stalled desktop and a receiver's pointer circling for a long time: the
// moves merge into a few, and the last one is where the pointer ends.
void TestPortalInputQueue::movesDuringAStallEndWhereTheReceiverLeftThePointer()
{
    const int Moves = 20000;
    const size_t from = m_portal->count();
    PortalInputInjector input(target());
    setBusy(true);
    // Fill the queue with clicks first, so the moves find it full.
    for (int i = 0; i < 3000; ++i) {
        input.movePointer(clickPoint(i));
        input.setButton(1, true);
        input.setButton(1, false);
    }
    for (int i = 0; i < Moves; ++i)
        input.movePointer(QPoint(i % 1920, (i / 1920) % 1080));
    setBusy(false);
    const std::vector<Call> calls = settle();
    const Replay r = replay(calls, from);
    const QPoint last((Moves - 1) % 1920, ((Moves - 1) / 1920) % 1080);
    QCOMPARE(r.pointer, QPointF(last));
    QVERIFY2(calls.size() - from < 5000, qPrintable(QString::number(calls.size() - from)));
    QVERIFY(!r.held());
}

// Ten fingers down and up, many times over, while the desktop is stalled:
// every contact that went down is lifted.
void TestPortalInputQueue::touchBurstLiftsEveryContact()
{
    const size_t from = m_portal->count();
    {
        PortalTouchInjector touch(target());
        QVERIFY(touch.isValid());
        setBusy(true);
        for (int round = 0; round < 500; ++round) {
            QVector<TouchContact> down, moved, up;
            for (int id = 0; id < TouchInjector::MaxContacts; ++id) {
                TouchContact c;
                c.id = id;
                c.position = QPoint(100 + 150 * id, 100 + round % 800);
                c.area = QRect(c.position - QPoint(2, 2), c.position + QPoint(2, 2));
                c.phase = TouchContact::Down;
                down << c;
                c.phase = TouchContact::Update;
                c.position += QPoint(5, 5);
                moved << c;
                c.phase = TouchContact::Up;
                up << c;
            }
            touch.inject(down);
            touch.inject(moved);
            // The last round ends with the contacts down: the injector's end lifts them.
            if (round < 499)
                touch.inject(up);
        }
        setBusy(false);
    }
    const Replay r = replay(settle(), from);
    QVERIFY2(!r.held(), "a contact stayed down");
    QCOMPARE(r.releasesWithoutPress, 0);
}

QTEST_GUILESS_MAIN(TestPortalInputQueue)

#include "tst_portalinputqueue.moc"
