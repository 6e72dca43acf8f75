// The main window against the simulated receiver across the network lab:
// a start without Qt warnings, the scan pages, a connection with its
// heartbeat, a cast started and stopped, a cast that cannot capture the
// screen or reach the display, the extended screen on a screen that cannot
// grow, a cast without a sound server, a cast of one window chosen by its
// row, the dialogs over a moved window, hiding without a tray, the receiver's OPS address, a lost connection, the options that write
// the settings, and the help file's copy.
#include "AppListView.h"
#include "BrivanoMainWindow.h"
#include "DeviceInfo.h"
#include "KSWindowsSDK.h"
#include "KestroDeviceListView.h"
#include "LabEnvironment.h"
#include "LogCapture.h"
#include "NetworkGuard.h"
#include "ReceiverSimulator.h"
#include "Settings.h"
#include "StartupSteps.h"
#include "XWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QPushButton>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

QAction *action(BrivanoMainWindow &window, const QString &text)
{
    for (QAction *a : window.findChildren<QAction *>()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

QString labelText(BrivanoMainWindow &window, const char *name)
{
    return window.findChild<QLabel *>(QLatin1String(name))->text();
}

// The part of a picture button that its picture covers: what differs from
// the background the grab is drawn on.
QRect paintedRect(QWidget *button)
{
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = image.pixel(0, 0);
    QRect painted;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAbs(qRed(c) - qRed(background)) + qAbs(qGreen(c) - qGreen(background))
                    + qAbs(qBlue(c) - qBlue(background))
                > 24)
                painted |= QRect(x, y, 1, 1);
        }
    }
    return painted;
}

// The notice box on screen, if one is.
QWidget *visibleNotice()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("messageBox") && w->isVisible())
            return w;
    return nullptr;
}

QString noticeText(QWidget *box)
{
    return box->findChild<QLabel *>(QStringLiteral("label_middle"))->text();
}

// The shown top-level window of the given class, if one is.
QWidget *shownWindow(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits(className) && w->isVisible())
            return w;
    return nullptr;
}

// Where a widget's centre is on the screen.
QPoint globalCentre(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint()), widget->size()).center();
}

QStringList qtWarnings;
QtMessageHandler earlierHandler = nullptr;

void keepWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        qtWarnings.append(text);
    if (earlierHandler)
        earlierHandler(type, context, text);
}

// Takes the URLs the window opens in place of the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    QSharedPointer<LogCapture> log;

    std::unique_ptr<ReceiverSimulator> startSim(const QStringList &args = {})
    {
        return startSimAt(testenv::lab::rxAddress().toString(), args);
    }

    static std::unique_ptr<ReceiverSimulator> startSimAt(const QString &address, const QStringList &args = {})
    {
        auto sim = std::make_unique<ReceiverSimulator>(address);
        sim->setInReceiverNamespace(true);
        if (!sim->start(args))
            qWarning("%s", qPrintable(sim->output()));
        return sim;
    }

    // Host n of the lab's subnet (1 is this side, 2 the receiver).
    static QString labHost(quint32 n)
    {
        return QHostAddress((testenv::lab::rxAddress().toIPv4Address() & ~0xFFu) | n).toString();
    }

    // A second address on the receiver's side, where an OPS host listens.
    static QString opsAddress() { return labHost(3); }

    static QString unionReply(const QString &ops)
    {
        return QStringLiteral("{\"status\":\"union\",\"ops_ip\":\"%1\"}").arg(ops);
    }

    void connectTo(BrivanoMainWindow &window, const QString &name)
    {
        window.connectToReceiver(testenv::lab::rxAddress().toString(), false, name);
        QTRY_COMPARE_WITH_TIMEOUT(window.currentPage(), int(BrivanoMainWindow::PageConnectSuccess), 8000);
    }

private slots:
    void initTestCase()
    {
        CASTWELL_REQUIRE_ISOLATED_NETWORK();
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        auto *english = new QTranslator(this);
        QVERIFY(english->load(QStringLiteral(":/res/res/en.qm")));
        QCoreApplication::installTranslator(english);
        log = LogCapture::install();
        QProcess ip;
        ip.start(QStringLiteral("ip"), {"-n", testenv::lab::rxNamespace(), "addr", "add", opsAddress() + "/24", "dev",
                                        qEnvironmentVariable("LAB_RX_IF")});
        QVERIFY(ip.waitForFinished(5000));
        QVERIFY2(ip.exitCode() == 0, ip.readAllStandardError().constData());
    }

    void init() { log->clear(); }

    // Qt says nothing about the window's making: no slot named like an
    // automatic connection that has no signal, no timer of a negative wait.
    void startingPrintsNoQtWarning()
    {
        qtWarnings.clear();
        earlierHandler = qInstallMessageHandler(keepWarnings);
        const auto restore = qScopeGuard([] { qInstallMessageHandler(earlierHandler); });
        {
            BrivanoMainWindow window;
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Through the scan's wait, to its page of no receivers.
            QTRY_COMPARE_WITH_TIMEOUT(window.currentPage(), int(BrivanoMainWindow::PageUnfindDevices), 7000);
        }
        QVERIFY2(qtWarnings.isEmpty(), qPrintable(qtWarnings.join(QLatin1Char('\n'))));
    }

    void scanShowsNoDevicesThenTheList()
    {
        BrivanoMainWindow window;
        window.show();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageLoading));
        QCOMPARE(labelText(window, "label_loading"), QStringLiteral("Searching..."));
        QTRY_COMPARE_WITH_TIMEOUT(window.currentPage(), int(BrivanoMainWindow::PageUnfindDevices), 7000);
        QCOMPARE(labelText(window, "label_unfind_device"), QStringLiteral("No devices"));

        // A batch after the wait still shows the list.
        const std::optional<DeviceInfo> receiver
            = DeviceInfo::fromDiscoveryReply("sim:Living Room:1:1920:1080:f=0", testenv::lab::rxAddress());
        QVERIFY(receiver);
        window.deviceAvailibleList(new QList<DeviceInfo>{*receiver});
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageDeviceList));

        window.findChild<QPushButton *>(QStringLiteral("btn_refresh"))->click();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageLoading));
        window.deviceAvailibleList(new QList<DeviceInfo>{*receiver});
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageDeviceList));

        for (int code : {0, 5, 9, 18}) {
            window.updatePageWidget(code);
            QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageDeviceList));
        }
        QCOMPARE(log->matching(QStringLiteral("update page widget ")).size(), 4);
    }

    void connectCastStopAndDisconnect()
    {
        const auto sim = startSim();
        QVERIFY(sim->isRunning());
        BrivanoMainWindow window;
        window.show();
        QPushButton *menu = window.findChild<QPushButton *>(QStringLiteral("btn_menu"));
        QVERIFY(!menu->isVisible());
        connectTo(window, QStringLiteral("Living Room"));
        QVERIFY(menu->isVisible());
        QVERIFY(window.findChild<QPushButton *>(QStringLiteral("btn_screen_select"))->isChecked());
        QVERIFY(sim->waitForRecords(QStringLiteral("heartbeat"), QStringLiteral("request"), 2, 5000));

        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageCast));
        QCOMPARE(labelText(window, "label_had_cast_tip"), QStringLiteral("Cast to Living Room"));
        QVERIFY(sim->waitForRequests(QStringLiteral("SETUP"), 1, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), 10000);
        QVERIFY(sim->waitForRecords(QStringLiteral("video"), QStringLiteral("packet"), 3, 10000));

        window.findChild<QPushButton *>(QStringLiteral("btn_dis_cast"))->click();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageConnectSuccess));
        QVERIFY(!window.isMinimized());
        QVERIFY(sim->waitForRequests(QStringLiteral("TEARDOWN"), 1, 5000));

        window.findChild<QPushButton *>(QStringLiteral("btn_disconnect"))->click();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageDeviceList));
        QVERIFY(!menu->isVisible());
        QVERIFY(sim->waitForRecords(QStringLiteral("text"), QStringLiteral("disconnect"), 1, 5000));

        // A second connection works like the first.
        connectTo(window, QStringLiteral("Living Room"));
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }

    // A cast whose screen cannot be captured (here as the engine reports it)
    // returns to the cast options with the reason shown, in the user's words,
    // whole, in a box that stays until the user closes it.
    void captureFailureEndsTheCastWithItsReason_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("shown");
        QTest::newRow("declined") << int(CAPTURE_REFUSED)
                                  << QStringLiteral("Screen sharing was declined, so nothing is cast.");
        QTest::newRow("no portal") << int(CAPTURE_NO_PORTAL)
                                   << QStringLiteral("Cannot cast: this desktop offers no screen sharing portal.");
        QTest::newRow("share ended by the desktop")
            << int(CAPTURE_SHARE_ENDED) << QStringLiteral("The desktop ended the screen sharing, so the cast has stopped.");
        QTest::newRow("no display") << int(CAPTURE_NO_DISPLAY)
                                    << QStringLiteral("Cannot cast: the X display cannot be opened.");
        QTest::newRow("wayland through x11")
            << int(CAPTURE_BLACK_ONLY) << QStringLiteral("Cannot cast: this Wayland desktop is not visible through X11.");
        QTest::newRow("no extended screen")
            << int(CAPTURE_NO_VIRTUAL_MONITOR)
            << QStringLiteral("This desktop cannot add a virtual monitor: the extended screen is not available.");
    }

    void captureFailureEndsTheCastWithItsReason()
    {
        QFETCH(int, failure);
        QFETCH(QString, shown);
        const auto sim = startSim();
        BrivanoMainWindow window;
        window.show();
        connectTo(window, QStringLiteral("Living Room"));
        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageCast));
        QVERIFY(sim->waitForRequests(QStringLiteral("SETUP"), 1, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), 10000);

        window.onStreamEvent(STREAM_CAPTURE_FAILED, reinterpret_cast<void *>(quintptr(failure)));
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageConnectSuccess));
        QVERIFY(!window.isMinimized());
        QVERIFY(sim->waitForRequests(QStringLiteral("TEARDOWN"), 1, 5000));
        QPointer<QWidget> box;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("messageBox") && w->isVisible())
                box = w;
        QVERIFY(box);
        auto *message = box->findChild<QLabel *>(QStringLiteral("label_middle"));
        QCOMPARE(message->text(), shown);
        const QRect room = message->contentsRect();
        const QRect need = message->fontMetrics().boundingRect(room, int(message->alignment()) | Qt::TextWordWrap, shown);
        QVERIFY2(need.width() <= room.width() && need.height() <= room.height(),
                 qPrintable(QStringLiteral("text %1x%2 in %3x%4")
                                .arg(need.width())
                                .arg(need.height())
                                .arg(room.width())
                                .arg(room.height())));
        // Still there when a toast would have faded out.
        QTest::qWait(3000);
        QVERIFY(box && box->isVisible());
        box->findChild<QPushButton *>(QStringLiteral("btn_ok"))->click();
        QTRY_VERIFY(!box);
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }

    // "Extend display" on this X server, whose screen cannot grow: the user
    // is told, in their words, that no virtual monitor can be added, and the
    // cast then ends with the same words instead of casting the primary
    // screen in the extended one's place.
    void extendedScreenThatCannotBeAddedIsNotCast()
    {
        const auto sim = startSim();
        BrivanoMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        connectTo(window, QStringLiteral("Living Room"));
        const QString expected
            = QStringLiteral("This desktop cannot add a virtual monitor: the extended screen is not available.");
        auto *extend = window.findChild<QPushButton *>(QStringLiteral("btn_expansion_screen_select"));
        QVERIFY(extend && extend->isVisible());
        QStringList shown;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            shown << box->text();
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(50);
        extend->click();
        poll.stop();
        QCOMPARE(shown, QStringList{expected});
        QVERIFY(extend->isChecked());

        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QVERIFY(sim->waitForRequests(QStringLiteral("SETUP"), 1, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(window.currentPage(), int(BrivanoMainWindow::PageConnectSuccess), 10000);
        QVERIFY(sim->waitForRequests(QStringLiteral("TEARDOWN"), 1, 5000));
        QPointer<QWidget> box;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("messageBox") && w->isVisible())
                box = w;
        QVERIFY(box);
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("label_middle"))->text(), expected);
        // Not one picture of the primary screen went out.
        for (const QJsonObject &packet : sim->records(QStringLiteral("video"), QStringLiteral("packet")))
            QCOMPARE(packet.value(QStringLiteral("frames")).toInt(), 0);
        box->findChild<QPushButton *>(QStringLiteral("btn_ok"))->click();
        QTRY_VERIFY(!box);
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
        setExtendScreenEnable(0);
    }

    // An X display that cannot be reached is named as such, in a box that
    // stays, and no cast starts; it is not "this window is closed".
    void anUnreachableDisplayIsNamed()
    {
        const auto sim = startSim();
        BrivanoMainWindow window;
        window.show();
        connectTo(window, QStringLiteral("Living Room"));
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":4093");
        const auto restore = qScopeGuard([&] { qputenv("DISPLAY", display); });
        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageConnectSuccess));
        QWidget *box = visibleNotice();
        QVERIFY(box);
        QCOMPARE(noticeText(box), QStringLiteral("Cannot cast: the X display cannot be opened."));
        QCOMPARE(log->matching(QStringLiteral("the hwnd is unavailable")).size(), 0);
        QTest::qWait(500);
        QVERIFY(sim->requests(QStringLiteral("SETUP")).isEmpty());
        box->close();
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }

    // This lab has no sound server: the cast goes on, the user reads why it
    // is silent once, the log says so, and the Sound option shows it off and
    // unavailable while the choice stays saved.
    void aCastWithoutASoundServerSaysSoOnce()
    {
        setSoundEnable(1);
        const auto sim = startSim();
        BrivanoMainWindow window;
        window.show();
        connectTo(window, QStringLiteral("Living Room"));
        QAction *sound = action(window, QStringLiteral("Sound"));
        QVERIFY(sound->isChecked() && sound->isEnabled());
        QPushButton *start = window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"));
        QPushButton *stop = window.findChild<QPushButton *>(QStringLiteral("btn_dis_cast"));
        start->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            visibleNotice() && noticeText(visibleNotice()) == BrivanoMainWindow::noSoundServerText(), 10000);
        QVERIFY(!sound->isChecked());
        QVERIFY(!sound->isEnabled());
        QCOMPARE(getSoundEnable(), 1);
        QVERIFY(sim->waitForRecords(QStringLiteral("video"), QStringLiteral("packet"), 3, 10000));
        QCOMPARE(log->matching(QStringLiteral("No sound server answers")).size(), 1);
        visibleNotice()->close();
        QTRY_VERIFY(!visibleNotice());

        // The next cast finds none either, and says nothing more.
        stop->click();
        QVERIFY(sim->waitForRequests(QStringLiteral("TEARDOWN"), 1, 5000));
        // The engine's report of that stop, before the next cast begins.
        QTRY_VERIFY(!log->matching(QStringLiteral("##########Stream disconnect")).isEmpty());
        start->click();
        QVERIFY(sim->waitForRequests(QStringLiteral("SETUP"), 4, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(!sound->isEnabled(), 10000);
        QCoreApplication::processEvents();
        QVERIFY(!visibleNotice());
        QCOMPARE(log->matching(QStringLiteral("No sound server answers")).size(), 1);
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }

    // Moved by the user, the window stays where it was put through a cast
    // and a preview, and its dialogs open over its panel, not at the
    // screen's centre.
    void dialogsOpenOverTheMovedWindowWhichStaysPut()
    {
        // Without the notice of a silent cast in the way.
        setSoundEnable(0);
        const auto sim = startSim();
        BrivanoMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPoint moved(90, 60);
        window.move(moved);
        QTRY_COMPARE(window.pos(), moved);
        QWidget *panel = window.findChild<QWidget *>(QStringLiteral("widget_main"));
        const QPoint panelCentre = globalCentre(panel);
        QVERIFY((panelCentre - QGuiApplication::primaryScreen()->geometry().center()).manhattanLength() > 200);
        auto near = [](const QPoint &a, const QPoint &b) { return (a - b).manhattanLength() <= 2; };

        // The password dialog, which runs modally.
        QPoint passwordCentre;
        QTimer::singleShot(200, &window, [&] {
            if (QWidget *dialog = shownWindow("BrivanoPasswordDialog")) {
                passwordCentre = dialog->geometry().center();
                dialog->findChild<QPushButton *>(QStringLiteral("btn_close"))->click();
            }
        });
        window.findChild<KestroDeviceListView *>()->connect_device(testenv::lab::rxAddress().toString(), false,
                                                                  QStringLiteral("Living Room"), true);
        QVERIFY2(near(passwordCentre, panelCentre),
                 qPrintable(QStringLiteral("password dialog centred at %1,%2, the panel at %3,%4")
                                .arg(passwordCentre.x())
                                .arg(passwordCentre.y())
                                .arg(panelCentre.x())
                                .arg(panelCentre.y())));

        connectTo(window, QStringLiteral("Living Room"));
        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), 10000);
        window.findChild<QPushButton *>(QStringLiteral("btn_dis_cast"))->click();
        QVERIFY(sim->waitForRequests(QStringLiteral("TEARDOWN"), 1, 5000));
        // The engine's report of that stop, before the next cast begins.
        QTRY_VERIFY(!log->matching(QStringLiteral("##########Stream disconnect")).isEmpty());
        QTRY_VERIFY(window.isVisible() && !window.isMinimized());
        QCOMPARE(window.pos(), moved);

        // During a cast, the user brings the window back and asks for the
        // preview: the confirmation opens over the panel.
        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), 10000);
        window.showNormal();
        QTRY_COMPARE(window.pos(), moved);
        action(window, QStringLiteral("TV mirror"))->trigger();
        QWidget *confirm = shownWindow("PreviewConfirmDialog");
        QVERIFY(confirm);
        QVERIFY(near(confirm->geometry().center(), globalCentre(panel)));
        confirm->findChild<QPushButton *>(QStringLiteral("btn_ok"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(shownWindow("desktop_preview"), 5000);
        // Past the preview's own hiding of the window, then the preview ends.
        QTest::qWait(BrivanoMainWindow::PreviewHideDelayMs + 300);
        QVERIFY(!window.isVisible());
        action(window, QStringLiteral("TV mirror"))->trigger();
        QTRY_VERIFY(window.isVisible());
        QTRY_COMPARE(window.pos(), moved);
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }

    // Clicked on its name, a window's row is the choice, and the cast is of
    // that window, not of the desktop. Its radio is as large as the page's.
    void aWindowRowClickedOnItsNameIsWhatIsCast()
    {
        // With the application's style sheet, whose rules for picture
        // buttons once let the row's radio shrink to a sliver.
        applyStyle(QStringLiteral("blue"));
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        XWindowFixture x;
        QVERIFY(x.isValid());
        XWindowFixture::Window wanted;
        wanted.title = "xclock";
        const xcb_window_t clock = x.create(wanted);
        x.publishStacking({clock});
        const auto sim = startSim();
        BrivanoMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        connectTo(window, QStringLiteral("Living Room"));
        window.findChild<QPushButton *>(QStringLiteral("btn_app_select"))->click();
        auto *list = window.findChild<AppListView *>();
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->count(), 1);
        QWidget *row = list->itemWidget(list->item(0));
        auto *name = row->findChild<QLabel *>(QStringLiteral("label_name"));
        auto *radio = row->findChild<QPushButton *>(QStringLiteral("btn_select"));
        QCOMPARE(name->text(), QStringLiteral("xclock"));
        QVERIFY(!radio->isChecked());

        // Both measured checked, where the picture stands out from any background.
        const QRect pageRadio = paintedRect(window.findChild<QPushButton *>(QStringLiteral("btn_screen_select")));
        QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
        QVERIFY(radio->isChecked());
        QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("btn_screen_select"))->isChecked());
        const QRect rowRadio = paintedRect(radio);
        qInfo("radio on the page %dx%d, in the row %dx%d", pageRadio.width(), pageRadio.height(), rowRadio.width(),
              rowRadio.height());
        QVERIFY2(qAbs(rowRadio.width() - pageRadio.width()) <= 1 && qAbs(rowRadio.height() - pageRadio.height()) <= 1,
                 "the row's radio is drawn at another size than the page's");

        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageCast));
        // The window's 200 x 100, not the screen's 1920 x 1080.
        QVERIFY(ReceiverSimulator::waitUntil(
            [&] {
                for (const QJsonObject &p : sim->records(QStringLiteral("video"), QStringLiteral("packet")))
                    if (p.contains(QStringLiteral("width")))
                        return true;
                return false;
            },
            10000));
        for (const QJsonObject &p : sim->records(QStringLiteral("video"), QStringLiteral("packet"))) {
            if (!p.contains(QStringLiteral("width")))
                continue;
            QCOMPARE(QSize(p.value(QStringLiteral("width")).toInt(), p.value(QStringLiteral("height")).toInt()),
                     QSize(200, 100));
        }
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
        x.destroy(clock);
        x.publishStacking({});
    }

    // Without a tray (this X server has none, as GNOME shows none), hiding
    // the window by its menu or by a close request minimises it instead, so
    // that it stays reachable.
    void withoutATrayHidingMinimises()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        BrivanoMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        action(window, QStringLiteral("Hide"))->trigger();
        QVERIFY(window.isVisible());
        QVERIFY(window.isMinimized());

        window.showNormal();
        QVERIFY(!window.isMinimized());
        XWindowFixture x;
        QVERIFY(x.isValid());
        x.requestClose(xcb_window_t(window.winId()));
        QTRY_VERIFY(window.isMinimized());
        QVERIFY(window.isVisible());
    }

    // A receiver whose heartbeat answers each carry a thousand flipping start
    // and stop commands: the window casts and stops at most once per
    // heartbeat, and a burst that meets a busy GUI thread queues one start or
    // stop, not one per command.
    void receiverCommandBurstsQueueOneStartOrStop()
    {
        const auto sim = startSim({"--heartbeat-flip", "1000"});
        QVERIFY(sim->isRunning());
        BrivanoMainWindow window;
        window.show();
        connectTo(window, QStringLiteral("Living Room"));
        QVERIFY(sim->waitForRecords(QStringLiteral("heartbeat"), QStringLiteral("reply"), 6, 10000));
        QTest::qWait(200);
        const int answers = sim->records(QStringLiteral("heartbeat"), QStringLiteral("reply")).size();
        const int requests = log->matching(QStringLiteral("is request")).size();
        QVERIFY2(requests >= 1 && requests <= answers,
                 qPrintable(QStringLiteral("%1 requests from %2 answers").arg(requests).arg(answers)));
        QVERIFY(log->matching(QStringLiteral("update page widget  6")).size() <= answers);

        // The GUI thread busy for a while: the requests of several heartbeats
        // meet one queued call, which acts on the newest.
        log->clear();
        const int before = sim->records(QStringLiteral("heartbeat"), QStringLiteral("reply")).size();
        QThread::msleep(4500);
        const int whileBusy = sim->records(QStringLiteral("heartbeat"), QStringLiteral("reply")).size() - before;
        QElapsedTimer handling;
        handling.start();
        QCoreApplication::sendPostedEvents();
        const qint64 handledMs = handling.elapsed();
        const int reactions = log->matching(QStringLiteral("is request")).size();
        qInfo("%d requests from %d answers; %d reactions, in %lld ms, to %d answers while busy", requests, answers,
              reactions, handledMs, whileBusy);
        QVERIFY2(whileBusy >= 4, qPrintable(QString::number(whileBusy)));
        // One, and one more when a request came while the first was handled.
        QVERIFY2(reactions >= 1 && reactions <= 2,
                 qPrintable(QStringLiteral("%1 reactions to %2 answers").arg(reactions).arg(whileBusy)));
        QVERIFY2(handledMs < 5000, qPrintable(QString::number(handledMs)));
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }

    void opsAddressRedirectsTheCast()
    {
        const auto opsHost = startSimAt(opsAddress());
        QVERIFY(opsHost->isRunning());
        const auto sim = startSim({"--server-info", unionReply(opsAddress())});
        BrivanoMainWindow window;
        window.show();
        connectTo(window, QStringLiteral("Board"));
        QTRY_COMPARE(log->matching(QStringLiteral("get the OPS IP:")).size(), 1);
        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QVERIFY(!log->matching(QStringLiteral("mirror to ops::")).isEmpty());
        // The session is set up with the OPS host, not with the receiver.
        QVERIFY(opsHost->waitForRequests(QStringLiteral("SETUP"), 1, 10000));
        QVERIFY(sim->requests(QStringLiteral("SETUP")).isEmpty());
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }

    void largeServerInformationIsLoggedByItsStart()
    {
        // 100 KB of it: the log takes the start, quoted, and the size.
        const QString reply = QStringLiteral("{\"status\":\"normal\",\"ops_ip\":\"\",\"pad\":\"%1\"}")
                                  .arg(QString(100000, QLatin1Char('x')));
        const auto sim = startSim({"--server-info", reply});
        BrivanoMainWindow window;
        window.show();
        connectTo(window, QStringLiteral("Board"));
        QTRY_VERIFY(!log->matching(QStringLiteral("\\\"pad\\\"")).isEmpty());
        const QStringList lines = log->matching(QStringLiteral("\\\"pad\\\""));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().size() < 600, qPrintable(QString::number(lines.first().size())));
        QVERIFY2(lines.first().contains(QLatin1String("xxx\"... (")), qPrintable(lines.first()));
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }

    void anEarlierReceiversOpsAddressIsNotUsed()
    {
        // The first receiver names an OPS host that is not there; the second
        // names none.
        const QString nowhere = labHost(4);
        const auto second = startSimAt(opsAddress());
        const auto first = startSim({"--server-info", unionReply(nowhere)});
        BrivanoMainWindow window;
        window.show();
        // The second connection begins before the first answer is handled.
        window.connectToReceiver(testenv::lab::rxAddress().toString(), false, QStringLiteral("Board"));
        window.connectToReceiver(opsAddress(), false, QStringLiteral("Living Room"));
        QTRY_COMPARE_WITH_TIMEOUT(window.currentPage(), int(BrivanoMainWindow::PageConnectSuccess), 8000);
        // Both answers are in once the second receiver has answered its query.
        QVERIFY(ReceiverSimulator::waitUntil(
            [&] {
                for (const QJsonObject &m : second->records(QStringLiteral("text"), QStringLiteral("message")))
                    if (m.value(QStringLiteral("command")).toString() == QLatin1String("getserverinfo"))
                        return true;
                return false;
            },
            5000));
        QTest::qWait(300);
        QVERIFY(log->matching(QStringLiteral("get the OPS IP:")).isEmpty());
        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QVERIFY(log->matching(QStringLiteral("mirror to ops::")).isEmpty());
        QVERIFY(second->waitForRequests(QStringLiteral("SETUP"), 1, 10000));
        window.updatePageWidget(BrivanoMainWindow::Disconnect);
    }

    void helpCopyLeavesTheUsersFilesAlone()
    {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(QDir().mkpath(documents));
        QFile mine(documents + QStringLiteral("/faq.pdf"));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("the user's own notes");
        mine.close();
        UrlCatcher opened;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        BrivanoMainWindow window;
        window.showHelp();
        window.showHelp(); // the second copy replaces the first
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), QByteArray("the user's own notes"));
        QCOMPARE(opened.urls.size(), 2);
        const QString copy = opened.urls.last().toLocalFile();
        QCOMPARE(QFileInfo(copy).path(), QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        QFile resource(QStringLiteral(":/res/res/faq.pdf"));
        QFile copied(copy);
        QVERIFY(resource.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), resource.readAll());
    }

    void lostConnectionDuringACastReturnsToTheList()
    {
        auto sim = startSim({"--password-config", "close:2"});
        BrivanoMainWindow window;
        window.show();
        connectTo(window, QStringLiteral("Living Room"));
        window.findChild<QPushButton *>(QStringLiteral("btn_start_cast"))->click();
        QCOMPARE(window.currentPage(), int(BrivanoMainWindow::PageCast));
        QTRY_COMPARE_WITH_TIMEOUT(window.currentPage(), int(BrivanoMainWindow::PageDeviceList), 10000);
        QVERIFY(!window.isMinimized());
        QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("btn_menu"))->isVisible());
    }

    void optionsWriteTheirSettings()
    {
        setSoundEnable(2);
        setAspectRatio(0);
        setStreamMode(2);
        BrivanoMainWindow window;
        QVERIFY(action(window, QStringLiteral("Keep ratio"))->isChecked());
        QVERIFY(action(window, QStringLiteral("Optimize quality"))->isChecked());
        QAction *sound = action(window, QStringLiteral("Sound"));
        QVERIFY(!sound->isChecked());
        sound->trigger();
        QCOMPARE(getSoundEnable(), 0);
        sound->trigger();
        QCOMPARE(getSoundEnable(), 1);
        action(window, QStringLiteral("Full Screen"))->trigger();
        QCOMPARE(getAspectRatio(), 1);
        action(window, QStringLiteral("Optimize speed"))->trigger();
        QCOMPARE(getStreamMode(), 0);
        QVERIFY(!action(window, QStringLiteral("Optimize quality"))->isChecked());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
