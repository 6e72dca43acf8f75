// Receiver input on a Wayland session through the remote desktop portal:
// one session with the screen cast and the input devices (one dialog,
// answered by clicks through the compositor's own remote desktop), then
// pointer motion, buttons, the wheel, keys and touch injected from another
// thread must reach a native Wayland window of this test. Also: a
// cancelled dialog, a stop while the dialog waits, and what GNOME 43's
// portal does with a screen cast's persist mode on such a session.
#include "DialogLocator.h"
#include "InputWindow.h"
#include "PortalInputInjector.h"
#include "PortalRequest.h"
#include "PortalScreenCast.h"
#include "PortalStart.h"
#include "PortalTouchInjector.h"
#include "ShareDialogDriver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QTouchDevice>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace {

const QSize Screen(1920, 1080);
const int AppearMs = ShareDialogDriver::AppearMs;
// What an injected event gets to reach the window.
const int ArriveMs = 5000;

// A remote desktop start asking for the devices.
struct RemoteDesktopStart : PortalStart
{
    explicit RemoteDesktopStart(uint devices = PortalScreenCast::AllDevices, int timeoutMs = 60000)
        : PortalStart([devices, timeoutMs](PortalScreenCast &cast, const StopCheck &stop) {
            return cast.startRemoteDesktop(PortalScreenCast::Source::Monitor, devices, QString(), stop, timeoutMs);
        })
    {
    }
};

// A thread standing in for the engine's control thread: the injectors are
// made, used and deleted there.
class ControlThread
{
public:
    ControlThread()
    {
        m_thread.start();
        m_context = std::make_unique<QObject>();
        m_context->moveToThread(&m_thread);
    }
    ~ControlThread()
    {
        run([this] { m_context.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    // Runs f there and waits for it.
    void run(const std::function<void()> &f)
    {
        QMetaObject::invokeMethod(m_context.get(), f, Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_context;
};

// Whether p is within a pixel of where.
bool at(const QPointF &p, const QPoint &where)
{
    return qAbs(p.x() - where.x()) <= 1 && qAbs(p.y() - where.y()) <= 1;
}

} // namespace

class TestPortalInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void dumpDialog();
    void screenCastPersistRefusedOnRemoteDesktop();
    void stopWhileDialogIsUp();
    void cancelledDialogIsRefusal();
    void interactionLeftOffGivesNoDevices();
    void answeredDialogGivesDevices();
    void pointerMotionReachesWindow();
    void buttonsReachWindow();
    void wheelReachesWindow();
    void keysReachWindow();
    void releaseAllLetsGo();
    void touchAsPointerReachesWindow();
    void touchscreenReachesWindow();
    void burstLeavesNothingHeld();
    void firstKeysOfANewSessionArrive();

private:
    std::optional<RemoteDesktopDialog> waitForDialog(int timeoutMs = AppearMs);
    // Waits until the window has seen an event from index from on that matches.
    int waitForEvent(const std::function<bool(const Seen &)> &match, size_t from, int timeoutMs = ArriveMs);
    QString typedSince(size_t from) const;
    // Until text was typed since from; false when something else was.
    bool waitForTyped(const QString &text, size_t from, int timeoutMs);
    void needSession();

    ShareDialogDriver m_user;
    std::unique_ptr<RemoteDesktopStart> m_session;
    PortalScreenCast::InputTarget m_target;
    InputWindow m_window;
    std::unique_ptr<ControlThread> m_control;
    std::unique_ptr<PortalInputInjector> m_input;
};

void TestPortalInput::initTestCase()
{
    QString why;
    QVERIFY2(m_user.start(&why), qPrintable(why));
    QCOMPARE(m_user.truth().streamSize(), Screen);
    QVERIFY(m_user.mutter().movePointer(QPointF(100, 100)));
    m_control = std::make_unique<ControlThread>();
}

void TestPortalInput::cleanupTestCase()
{
    if (m_control)
        m_control->run([this] { m_input.reset(); });
    m_control.reset();
    m_session.reset();
}

std::optional<RemoteDesktopDialog> TestPortalInput::waitForDialog(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (std::optional<RemoteDesktopDialog> dialog = findRemoteDesktopDialog(m_user.screen()))
            return dialog;
    }
    return std::nullopt;
}

int TestPortalInput::waitForEvent(const std::function<bool(const Seen &)> &match, size_t from, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int found = m_window.find(match, from);
        if (found >= 0 || clock.elapsed() >= timeoutMs)
            return found;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void TestPortalInput::needSession()
{
    if (!m_input)
        QSKIP("needs the session of answeredDialogGivesDevices");
}

void TestPortalInput::dumpDialog()
{
    // By hand: pictures of the dialogs (the middle of the screen), to build
    // and check the locators on (tests/wayland/dialogs, tst_dialoglocator).
    const QString dir = qEnvironmentVariable("CASTWELL_DUMP_DIR");
    if (dir.isEmpty())
        QSKIP("CASTWELL_DUMP_DIR not set");
    const QRect middle(600, 290, 720, 500);
    {
        RemoteDesktopStart start;
        const std::optional<RemoteDesktopDialog> dialog = waitForDialog();
        QVERIFY(dialog);
        m_user.screen().copy(middle).save(dir + QStringLiteral("/remote-desktop-off.png"));
        qInfo() << "dialog" << dialog->frame << "share" << dialog->share << "cancel" << dialog->cancel << "switch"
                << dialog->interaction << dialog->interactionOn;
        QVERIFY(m_user.switchInteraction(*dialog, true));
        m_user.screen().copy(middle).save(dir + QStringLiteral("/remote-desktop-on.png"));
        // With the pointer on the row, which then shows its hover colour.
        QVERIFY(m_user.mutter().movePointer(QPointF(dialog->frame.center().x(), dialog->interaction.y())));
        QTest::qWait(500);
        m_user.screen().copy(middle).save(dir + QStringLiteral("/remote-desktop-on-hover.png"));
        QVERIFY(m_user.mutter().movePointer(QPointF(100, 100)));
    }
    QVERIFY(m_user.waitForNoDialog());
    {
        PortalScreenCast cast;
        std::atomic<bool> stop{false};
        std::unique_ptr<QThread> thread(QThread::create([&] {
            cast.start(PortalScreenCast::Source::Monitor, QString(), [&] { return stop.load(); }, 60000);
        }));
        thread->start();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < AppearMs && !findShareDialog(m_user.screen()))
            ;
        QTest::qWait(500);
        m_user.screen().copy(middle).save(dir + QStringLiteral("/screen-share.png"));
        stop = true;
        thread->wait();
    }
    QVERIFY(m_user.waitForNoDialog());
}

// What GNOME 43's portal (xdg-desktop-portal 1.16) does with a screen
// cast's persist mode on a remote desktop session: the call fails, so
// PortalScreenCast leaves it out there.
void TestPortalInput::screenCastPersistRefusedOnRemoteDesktop()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString desktop = QStringLiteral("/org/freedesktop/portal/desktop");
    const QString remote = QStringLiteral("org.freedesktop.portal.RemoteDesktop");

    QDBusMessage get = QDBusMessage::createMethodCall(PortalRequest::Service, desktop,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << remote << QStringLiteral("version");
    const QDBusMessage version = bus.call(get, QDBus::Block, 10000);
    QCOMPARE(version.type(), QDBusMessage::ReplyMessage);
    qInfo() << "RemoteDesktop version" << qvariant_cast<QDBusVariant>(version.arguments().value(0)).variant();

    PortalRequest create(bus);
    const QString sessionToken = PortalRequest::newToken();
    QDBusMessage call = QDBusMessage::createMethodCall(PortalRequest::Service, desktop, remote,
                                                       QStringLiteral("CreateSession"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), create.token());
    options.insert(QStringLiteral("session_handle_token"), sessionToken);
    call << options;
    QCOMPARE(create.run(call, {}, 10000), PortalRequest::Outcome::Success);
    const QString session = create.results().value(QStringLiteral("session_handle")).toString();
    QVERIFY(!session.isEmpty());

    PortalRequest select(bus, PortalRequest::Abandon::LeaveToSession);
    call = QDBusMessage::createMethodCall(PortalRequest::Service, desktop,
                                          QStringLiteral("org.freedesktop.portal.ScreenCast"),
                                          QStringLiteral("SelectSources"));
    options.clear();
    options.insert(QStringLiteral("handle_token"), select.token());
    options.insert(QStringLiteral("types"), uint(1));
    options.insert(QStringLiteral("persist_mode"), uint(2));
    call << QVariant::fromValue(QDBusObjectPath(session)) << options;
    const PortalRequest::Outcome outcome = select.run(call, {}, 10000);
    qInfo() << "SelectSources with persist_mode 2 on a remote desktop session:" << int(outcome) << select.error();
    bus.send(QDBusMessage::createMethodCall(PortalRequest::Service, session,
                                            QStringLiteral("org.freedesktop.portal.Session"),
                                            QStringLiteral("Close")));
    QCOMPARE(outcome, PortalRequest::Outcome::CallFailed);
}

void TestPortalInput::stopWhileDialogIsUp()
{
    const QString backend = busNameOwner(QStringLiteral("org.freedesktop.impl.portal.desktop.gnome"));
    QVERIFY(!backend.isEmpty());
    {
        RemoteDesktopStart start;
        QVERIFY2(waitForDialog(), "no dialog");
        QElapsedTimer stopped;
        stopped.start();
        start.stop = true;
        QVERIFY(start.finish(10000));
        const qint64 ms = stopped.elapsed();
        qInfo() << "start returned" << ms << "ms after the stop";
        QCOMPARE(start.result(), PortalScreenCast::Result::Stopped);
        QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    }
    QVERIFY2(m_user.waitForNoDialog(), "the dialog stayed");
    QTest::qWait(500);
    QCOMPARE(busNameOwner(QStringLiteral("org.freedesktop.impl.portal.desktop.gnome")), backend);
}

void TestPortalInput::cancelledDialogIsRefusal()
{
    RemoteDesktopStart start;
    const std::optional<RemoteDesktopDialog> dialog = waitForDialog();
    QVERIFY2(dialog, "no dialog");
    QVERIFY(m_user.mutter().click(dialog->cancel));
    QElapsedTimer clicked;
    clicked.start();
    QVERIFY(start.finish(10000));
    const qint64 ms = clicked.elapsed();
    qInfo() << "refusal" << ms << "ms after the click";
    QCOMPARE(start.result(), PortalScreenCast::Result::Refused);
    QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
    QVERIFY(start.cast.streams().empty());
    QVERIFY(start.cast.inputTarget().session.isEmpty());
    QVERIFY(m_user.waitForNoDialog());
}

// Share with the switch left off: a screen cast without input devices.
void TestPortalInput::interactionLeftOffGivesNoDevices()
{
    RemoteDesktopStart start;
    const std::optional<RemoteDesktopDialog> dialog = waitForDialog();
    QVERIFY2(dialog, "no dialog");
    QVERIFY(!dialog->interactionOn);
    QVERIFY(m_user.mutter().click(dialog->share));
    QVERIFY(start.finish(AppearMs));
    qInfo() << "result" << int(start.result()) << "devices" << start.cast.devices() << start.cast.error();
    QCOMPARE(start.result(), PortalScreenCast::Result::Started);
    QCOMPARE(start.cast.devices(), 0u);
    QCOMPARE(int(start.cast.streams().size()), 1);
    const PortalScreenCast::InputTarget target = start.cast.inputTarget();
    PortalInputInjector input(target);
    QVERIFY(!input.isValid());
    PortalTouchInjector touch(target);
    QVERIFY(!touch.isValid());
    QVERIFY(m_user.waitForNoDialog());
}

void TestPortalInput::answeredDialogGivesDevices()
{
    QElapsedTimer clock;
    clock.start();
    m_session = std::make_unique<RemoteDesktopStart>();
    std::optional<RemoteDesktopDialog> dialog = waitForDialog();
    QVERIFY2(dialog, "no dialog");
    qInfo() << "dialog after" << clock.elapsed() << "ms:" << dialog->frame << "switch at" << dialog->interaction
            << "share at" << dialog->share;
    QVERIFY(!dialog->interactionOn);
    QVERIFY2(m_user.switchInteraction(*dialog, true), "the switch did not turn on");
    QElapsedTimer answered;
    answered.start();
    QVERIFY(m_user.mutter().click(dialog->share));
    QVERIFY(m_session->finish(AppearMs));
    qInfo() << "Started" << answered.elapsed() << "ms after the click on Share;" << clock.elapsed()
            << "ms from the start with the dialog";
    PortalScreenCast &cast = m_session->cast;
    QCOMPARE(m_session->result(), PortalScreenCast::Result::Started);
    QVERIFY(cast.isRemoteDesktop());
    QCOMPARE(cast.devices(), PortalScreenCast::AllDevices);
    QCOMPARE(int(cast.streams().size()), 1);
    QCOMPARE(cast.streams().front().size, Screen);
    QCOMPARE(cast.cursorMode(), PortalScreenCast::CursorMode::Metadata);
    // Version 1: no token, nothing persists.
    QVERIFY(cast.restoreToken().isEmpty());

    // The screen cast part works as on a plain screen cast session.
    UniqueFd remote = cast.openPipeWireRemote({});
    QVERIFY(remote.isValid());
    PipeWireGrabber grabber(std::move(remote), cast.streams().front().nodeId);
    QVERIFY(grabber.start(AppearMs));
    QCOMPARE(grabber.streamSize(), Screen);

    m_target = cast.inputTarget();
    QVERIFY(m_target.has(PortalScreenCast::Pointer));
    QVERIFY(m_target.has(PortalScreenCast::Keyboard));
    QVERIFY(m_target.has(PortalScreenCast::Touchscreen));
    QCOMPARE(m_target.stream.nodeId, cast.streams().front().nodeId);
    bool valid = false;
    m_control->run([this, &valid] {
        m_input = std::make_unique<PortalInputInjector>(m_target);
        valid = m_input->isValid();
    });
    QVERIFY(valid);
    QVERIFY(m_user.waitForNoDialog());

    m_window.showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window, AppearMs));
    QCOMPARE(m_window.size(), Screen);
    // Until the window is really on the screen, painted.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < AppearMs && QColor(m_user.screen().pixel(1000, 700)) != QColor(40, 120, 60))
        ;
    QCOMPARE(QColor(m_user.screen().pixel(1000, 700)), QColor(40, 120, 60));
}

void TestPortalInput::pointerMotionReachesWindow()
{
    needSession();
    const QPoint targets[] = {QPoint(400, 300), QPoint(1500, 900), QPoint(961, 541)};
    for (const QPoint &p : targets) {
        const size_t from = m_window.seen.size();
        QElapsedTimer clock;
        m_control->run([this, p, &clock] {
            clock.start();
            m_input->movePointer(p);
        });
        const int found = waitForEvent([p](const Seen &s) { return s.type == QEvent::MouseMove && at(s.position, p); },
                                       from);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("no motion to %1,%2").arg(p.x()).arg(p.y())));
        qInfo() << "motion to" << p << "reached the window after" << clock.elapsed() << "ms";
    }
    // Outside the stream: clamped into it.
    size_t from = m_window.seen.size();
    m_control->run([this] { m_input->movePointer(QPoint(-50, 5000)); });
    QVERIFY2(waitForEvent([](const Seen &s) { return s.type == QEvent::MouseMove && at(s.position, {0, 1079}); },
                          from) >= 0,
             "no clamped motion to 0,1079");
    from = m_window.seen.size();
    m_control->run([this] { m_input->movePointer(QPoint(4000, -3)); });
    QVERIFY2(waitForEvent([](const Seen &s) { return s.type == QEvent::MouseMove && at(s.position, {1919, 0}); },
                          from) >= 0,
             "no clamped motion to 1919,0");
}

void TestPortalInput::buttonsReachWindow()
{
    needSession();
    const QPoint p(700, 500);
    m_control->run([this, p] { m_input->movePointer(p); });
    const struct
    {
        int button;
        Qt::MouseButton qt;
    } buttons[] = {{1, Qt::LeftButton}, {3, Qt::RightButton}, {2, Qt::MiddleButton}};
    for (const auto &b : buttons) {
        const size_t from = m_window.seen.size();
        m_control->run([this, b] {
            m_input->setButton(b.button, true);
            m_input->setButton(b.button, false);
        });
        const int press = waitForEvent(
            [&](const Seen &s) { return s.type == QEvent::MouseButtonPress && s.button == b.qt; }, from);
        QVERIFY2(press >= 0, qPrintable(QStringLiteral("no press of button %1").arg(b.button)));
        QVERIFY(at(m_window.seen[size_t(press)].position, p));
        QVERIFY2(waitForEvent([&](const Seen &s) { return s.type == QEvent::MouseButtonRelease && s.button == b.qt; },
                              size_t(press))
                     >= 0,
                 qPrintable(QStringLiteral("no release of button %1").arg(b.button)));
    }
    // A release of a button not held sends nothing.
    const size_t from = m_window.seen.size();
    m_control->run([this] { m_input->setButton(1, false); });
    QTest::qWait(300);
    QCOMPARE(m_window.find([](const Seen &s) { return s.type == QEvent::MouseButtonRelease; }, from), -1);
}

void TestPortalInput::wheelReachesWindow()
{
    needSession();
    for (const int button : {4, 5}) {
        const size_t from = m_window.seen.size();
        m_control->run([this, button] {
            m_input->setButton(button, true);
            m_input->setButton(button, false);
        });
        const int found = waitForEvent([](const Seen &s) { return s.type == QEvent::Wheel; }, from);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("no wheel for button %1").arg(button)));
        QTest::qWait(200);
        int wheels = 0;
        int total = 0;
        for (size_t i = from; i < m_window.seen.size(); ++i) {
            if (m_window.seen[i].type == QEvent::Wheel) {
                ++wheels;
                total += m_window.seen[i].wheel.y();
            }
        }
        qInfo() << "button" << button << ":" << wheels << "wheel event(s), angle" << total;
        // 4 scrolls up (away from the user), 5 down: one step, 120 in Qt's units.
        QCOMPARE(total, button == 4 ? 120 : -120);
    }
}

// The key presses from index from on that carry text, as one string.
QString TestPortalInput::typedSince(size_t from) const
{
    QString typed;
    for (size_t i = from; i < m_window.seen.size(); ++i) {
        const Seen &s = m_window.seen[i];
        if (s.type == QEvent::KeyPress)
            typed += s.text;
    }
    return typed;
}

bool TestPortalInput::waitForTyped(const QString &text, size_t from, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs && typedSince(from).size() < text.size())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Anything after it (a key repeated because its release came late) shows too.
    QTest::qWait(700);
    const QString typed = typedSince(from);
    if (typed != text)
        qWarning() << "typed" << typed << "instead of" << text;
    return typed == text;
}

void TestPortalInput::keysReachWindow()
{
    needSession();
    // The keyboard goes where the window has the focus; a click gives it that.
    m_control->run([this] {
        m_input->movePointer(QPoint(800, 600));
        m_input->setButton(1, true);
        m_input->setButton(1, false);
    });
    QTest::qWait(300);

    // The receiver's first key (the injector's Shift tap went before it).
    size_t from = m_window.seen.size();
    QElapsedTimer clock;
    bool sent = false;
    m_control->run([&] {
        clock.start();
        sent = m_input->setKey('a', true);
        m_input->setKey('a', false);
    });
    QVERIFY(sent);
    const int found = waitForEvent(
        [](const Seen &s) { return s.type == QEvent::KeyPress && s.text == QLatin1String("a"); }, from);
    QVERIFY2(found >= 0, "no key a");
    qInfo() << "key a reached the window after" << clock.elapsed() << "ms";
    QVERIFY(waitForEvent([](const Seen &s) { return s.type == QEvent::KeyRelease && s.key == Qt::Key_A; },
                        size_t(found))
            >= 0);
    QVERIFY(waitForTyped(QStringLiteral("a"), from, ArriveMs));

    // Typed back to back, in order, each once: upper case (the compositor
    // adds the shift and takes it away again), lower case, digits, Return.
    from = m_window.seen.size();
    m_control->run([&] {
        for (const quint32 keysym : {quint32('X'), quint32('y'), quint32('Z'), quint32('1'), quint32('2'),
                                     quint32('3'), quint32(0xff0d)})
            m_input->typeKeysym(keysym);
    });
    QVERIFY(waitForTyped(QStringLiteral("XyZ123\r"), from, ArriveMs));

    // A held modifier applies to what follows, as on a keyboard, and goes again.
    from = m_window.seen.size();
    m_control->run([&] {
        m_input->setKey(0xffe1, true); // Shift_L
        m_input->setKey('b', true);
        m_input->setKey('b', false);
        m_input->setKey(0xffe1, false);
        m_input->setKey('c', true);
        m_input->setKey('c', false);
    });
    QVERIFY(waitForTyped(QStringLiteral("Bc"), from, ArriveMs));

    // A character no key of the keymap has: what the compositor does with it.
    from = m_window.seen.size();
    m_control->run([&] { m_input->typeKeysym(0x1000000 + 0x20ac); });
    QTest::qWait(1000);
    qInfo() << "euro sign typed:" << typedSince(from);
}

void TestPortalInput::releaseAllLetsGo()
{
    needSession();
    const size_t from = m_window.seen.size();
    m_control->run([&] {
        m_input->movePointer(QPoint(900, 400));
        m_input->setButton(1, true);
        m_input->setKey('c', true);
    });
    QVERIFY(waitForEvent([](const Seen &s) { return s.type == QEvent::MouseButtonPress; }, from) >= 0);
    QVERIFY(waitForEvent([](const Seen &s) { return s.type == QEvent::KeyPress && s.key == Qt::Key_C; }, from) >= 0);
    m_control->run([&] { m_input->releaseAll(); });
    QVERIFY2(waitForEvent([](const Seen &s) { return s.type == QEvent::MouseButtonRelease; }, from) >= 0,
             "button still held");
    QVERIFY2(waitForEvent([](const Seen &s) { return s.type == QEvent::KeyRelease && s.key == Qt::Key_C; }, from) >= 0,
             "key still held");
}

// What a receiver sends after a network stall: 1000 clicks at as many
// places and 300 taps of "a", back to back. All of it goes out to the
// portal; what reaches the window comes every press with its release, each
// click where its move put the pointer, every tap, and nothing stays held
// afterwards (an "a" held down would repeat).
void TestPortalInput::burstLeavesNothingHeld()
{
    needSession();
    const int clicks = 1000;
    const int taps = 300;
    auto place = [](int i) { return QPoint(100 + (i * 37) % 1700, 100 + (i * 53) % 900); };
    size_t from = m_window.seen.size();
    QElapsedTimer clock;
    m_control->run([&] {
        clock.start();
        for (int i = 0; i < clicks; ++i) {
            m_input->movePointer(place(i));
            m_input->setButton(1, true);
            m_input->setButton(1, false);
        }
        for (int i = 0; i < taps; ++i)
            m_input->typeKeysym('a');
    });
    // The last tap's release, then a while for anything still held to repeat.
    auto released = [this, from] {
        int presses = 0, releases = 0;
        for (size_t i = from; i < m_window.seen.size(); ++i) {
            const Seen &s = m_window.seen[i];
            presses += s.type == QEvent::KeyPress && s.key == Qt::Key_A;
            releases += s.type == QEvent::KeyRelease && s.key == Qt::Key_A;
        }
        return std::make_pair(presses, releases);
    };
    QElapsedTimer waited;
    waited.start();
    while (released().second < taps && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const qint64 drained = clock.elapsed();
    QTest::qWait(1500);
    int presses = 0, releases = 0, clicksAtPlace = 0;
    // The click the next press may be: the desktop may leave a run out.
    int next = 0;
    bool down = false;
    QPointF pointer(-1, -1);
    for (size_t i = from; i < m_window.seen.size(); ++i) {
        const Seen &s = m_window.seen[i];
        if (s.type == QEvent::MouseMove)
            pointer = s.position;
        if (s.type == QEvent::MouseButtonPress && s.button == Qt::LeftButton) {
            QVERIFY2(!down, "a press while the button was down");
            int click = next;
            while (click < clicks && !at(s.position, place(click)))
                ++click;
            if (click < clicks) {
                ++clicksAtPlace;
                next = click + 1;
            }
            ++presses;
            down = true;
        }
        if (s.type == QEvent::MouseButtonRelease && s.button == Qt::LeftButton) {
            QVERIFY2(down, "a release without its press");
            ++releases;
            down = false;
        }
    }
    const auto keys = released();
    qInfo() << presses << "clicks," << keys.first << "presses and" << keys.second << "releases of a in" << drained
            << "ms:" << (2 * clicks + 2 * taps) * 1000 / qMax<qint64>(1, drained) << "buttons and keys a second";
    QVERIFY2(!down, "the button stayed down");
    QCOMPARE(m_input->dropped(), quint64(0));
    QCOMPARE(releases, presses);
    QCOMPARE(clicksAtPlace, presses);
    // GNOME 43 on two cores, about one run in three, passes no pointer event
    // on after the first 400 or so clicks, although the portal answered
    // every call and the keys that follow still come: said, not failed.
    if (presses < clicks)
        qWarning() << "the desktop passed on" << presses << "of" << clicks << "clicks";
    QCOMPARE(keys.second, taps);
    QCOMPARE(keys.first, taps);
}

// The receiver types at once after the user granted input: the first keys
// of the new session reach the window, none lost while the desktop adds the
// session's keyboard.
void TestPortalInput::firstKeysOfANewSessionArrive()
{
    needSession();
    m_control->run([this] { m_input.reset(); });
    m_session.reset();
    // The dialog comes under a full-screen window.
    m_window.hide();
    QVERIFY(m_user.waitForNoDialog());
    auto session = std::make_unique<RemoteDesktopStart>();
    std::optional<RemoteDesktopDialog> dialog = waitForDialog();
    QVERIFY2(dialog, "no dialog");
    QVERIFY2(m_user.switchInteraction(*dialog, true), "the switch did not turn on");
    QVERIFY(m_user.mutter().click(dialog->share));
    QVERIFY(session->finish(AppearMs));
    QCOMPARE(session->result(), PortalScreenCast::Result::Started);
    const PortalScreenCast::InputTarget target = session->cast.inputTarget();
    QVERIFY(m_user.waitForNoDialog());
    m_window.showFullScreen();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window, AppearMs));
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < AppearMs && QColor(m_user.screen().pixel(1000, 700)) != QColor(40, 120, 60))
        ;
    // Right after the grant, as a receiver that was waiting for it: a click
    // gives the window the keyboard, then a word typed at once and one key
    // at a time.
    const QString text = QStringLiteral("abcdefghijklmnopqrst");
    const QString slow = QStringLiteral("uvwxyz");
    const size_t from = m_window.seen.size();
    std::unique_ptr<PortalInputInjector> input;
    m_control->run([&] {
        input = std::make_unique<PortalInputInjector>(target);
        input->movePointer(QPoint(800, 600));
        input->setButton(1, true);
        input->setButton(1, false);
        for (const QChar c : text)
            input->typeKeysym(c.unicode());
        for (const QChar c : slow) {
            QThread::msleep(20);
            input->typeKeysym(c.unicode());
        }
    });
    QVERIFY2(waitForEvent([](const Seen &s) { return s.type == QEvent::MouseButtonRelease && at(s.position, {800, 600}); },
                          from) >= 0, "the first click was lost");
    const bool typed = waitForTyped(text + slow, from, ArriveMs);
    m_control->run([&] { input.reset(); });
    QVERIFY(typed);
}

namespace {

TouchContact contact(int id, TouchContact::Phase phase, const QPoint &p = QPoint())
{
    TouchContact c;
    c.id = id;
    c.phase = phase;
    c.position = p;
    c.area = QRect(p - QPoint(2, 2), p + QPoint(2, 2));
    return c;
}

// Two fingers down, moved and lifted, with what the backends drop between:
// a second down of a contact, moves of a contact that is not down.
void twoFingers(TouchInjector &touch)
{
    touch.inject({contact(0, TouchContact::Down, {600, 400})});
    touch.inject({contact(0, TouchContact::Update, {650, 420})});
    touch.inject({contact(1, TouchContact::Down, {1200, 700})});
    touch.inject({contact(1, TouchContact::Down, {1300, 700})});
    touch.inject({contact(1, TouchContact::Update, {1210, 710}), contact(0, TouchContact::Update, {660, 430})});
    touch.inject({contact(0, TouchContact::Up), contact(1, TouchContact::Up)});
    touch.inject({contact(1, TouchContact::Update, {100, 100})});
}

} // namespace

// Emulated with the pointer: the first contact presses, drags and lets
// go; the second is not shown.
void TestPortalInput::touchAsPointerReachesWindow()
{
    needSession();
    std::unique_ptr<TouchInjector> touch;
    bool emulated = false;
    m_control->run([&] {
        touch = PortalTouchInjector::create(m_target, *m_input, PortalTouchInjector::Kind::Pointer);
        emulated = dynamic_cast<PortalTouchInjector *>(touch.get()) == nullptr;
    });
    QVERIFY(emulated);
    const size_t from = m_window.seen.size();
    m_control->run([&] { twoFingers(*touch); });
    const int press = waitForEvent(
        [](const Seen &s) { return s.type == QEvent::MouseButtonPress && at(s.position, {600, 400}); }, from);
    QVERIFY2(press >= 0, "no press at the first finger");
    const int moved = waitForEvent(
        [](const Seen &s) { return s.type == QEvent::MouseMove && at(s.position, {660, 430}); }, size_t(press));
    QVERIFY2(moved >= 0, "no drag with the first finger");
    QVERIFY2(waitForEvent([](const Seen &s) { return s.type == QEvent::MouseButtonRelease; }, size_t(moved)) >= 0,
             "no release when the fingers lift");
    QTest::qWait(300);
    QCOMPARE(m_window.find([](const Seen &s) { return at(s.position, {1200, 700}) || at(s.position, {100, 100}); },
                           from),
             -1);
    m_control->run([&] { touch.reset(); });
}

// The portal's touchscreen: what mutter 43 and Qt 5 make of it here.
void TestPortalInput::touchscreenReachesWindow()
{
    needSession();
    std::unique_ptr<TouchInjector> touch;
    bool portal = false;
    m_control->run([&] {
        touch = PortalTouchInjector::create(m_target, *m_input);
        portal = dynamic_cast<PortalTouchInjector *>(touch.get()) != nullptr;
    });
    QVERIFY(portal);
    // The session's first touch adds the touchscreen to the seat and
    // reaches no window; the window is then offered the touch device.
    size_t from = m_window.seen.size();
    m_control->run([&] { twoFingers(*touch); });
    QTest::qWait(1000);
    const int firstTouch = m_window.find([](const Seen &s) { return s.type == QEvent::TouchBegin; }, from);
    qInfo() << "the session's first touch" << (firstTouch >= 0 ? "reached the window" : "was lost")
            << "; Qt's touch devices:" << QTouchDevice::devices().size();

    from = m_window.seen.size();
    m_control->run([&] { twoFingers(*touch); });
    const int begin = waitForEvent([](const Seen &s) { return s.type == QEvent::TouchBegin; }, from);
    QVERIFY2(begin >= 0, "no touch reached the window");
    QTest::qWait(500);
    QStringList list;
    int most = 0;
    bool first = false, second = false, dropped = false;
    for (size_t i = from; i < m_window.seen.size(); ++i) {
        const Seen &s = m_window.seen[i];
        if (s.touches.isEmpty())
            continue;
        QString t = QString::number(int(s.type));
        // Qt may carry a contact twice in one event, pressed and released
        // (at 0,0) when it merged two frames: contacts are counted by id.
        QSet<int> ids;
        for (const QTouchEvent::TouchPoint &p : s.touches)
            ids.insert(p.id());
        most = qMax(most, ids.size());
        for (const QTouchEvent::TouchPoint &p : s.touches) {
            t += QStringLiteral(" [%1 state %2 at %3,%4]").arg(p.id()).arg(int(p.state())).arg(p.pos().x()).arg(p.pos().y());
            first |= at(p.pos(), {660, 430});
            second |= at(p.pos(), {1210, 710});
            dropped |= at(p.pos(), {1300, 700}) || at(p.pos(), {100, 100});
            if (at(p.pos(), {0, 0}) && p.state() != Qt::TouchPointReleased)
                dropped = true;
        }
        list << t;
    }
    qInfo() << "touch events:" << list.join(QStringLiteral("; "));
    // How much of the gesture shows varies from run to run (steps that come
    // close together share one touch frame, and Qt merges them); always there: both
    // contacts at once, each at its last position, and nothing of what the
    // injector drops.
    QCOMPARE(most, 2);
    QVERIFY(first);
    QVERIFY(second);
    QVERIFY(!dropped);
    m_control->run([&] { touch.reset(); });
}

int main(int argc, char *argv[])
{
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    QGuiApplication app(argc, argv);
    TestPortalInput test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_portalinput.moc"
