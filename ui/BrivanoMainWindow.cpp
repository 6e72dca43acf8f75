/*
 * The main window of the casting client. Discovery results fill the device list, and picking a
 * device starts a connection keeper whose status codes drive updatePageWidget, the one place that
 * switches pages and starts or stops the cast. The streaming engine shares the KSWindowParam
 * record with the window: the target window, the target address buffer and a callback. Engine
 * events arrive on engine threads and are queued to onStreamEvent, which also turns them into page
 * codes. A worker thread asks the receiver for another address that later casts go to. The
 * window's mask follows the compositor and the shown application list.
 */
#include "BrivanoMainWindow.h"

#include "AboutDialog.h"
#include "ApplistWidgetV2.h"
#include "CaptureFailureText.h"
#include "CompositorWatch.h"
#include "DesktopAbilities.h"
#include "DesktopWindows.h"
#include "DialogPlacement.h"
#include "DialogFreedBack.h"
#include "DrawnRegion.h"
#include "FdkAacLibrary.h"
#include "FontPixels.h"
#include "KSWindowsSDK.h"
#include "KestroDeviceListView.h"
#include "MainWindowGeometry.h"
#include "ScaledPictures.h"
#include "PeerText.h"
#include "PreviewConfirmDialog.h"
#include "PrimaryScreen.h"
#include "QsLog.h"
#include "ScreenTopology.h"
#include "ServerInfo.h"
#include "Settings.h"
#include "Toast.h"
#include "UpdateManager.h"
#include "UpdateSettings.h"
#include "VirtualMonitor.h"
#include "VirtualMonitorMessage.h"
#include "WindowDrag.h"
#include "desktop_connect_manager.h"
#include "desktop_mdns.h"
#include "desktop_preview.h"
#include "messageBox.h"
#include "ui_BrivanoMainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cstring>

namespace {

// prepareTargetIp keeps at most 15 characters, so the engine always finds a terminating zero.
constexpr int TargetIpBytes = 16;

// Engine threads call this; the window learns of the event on the GUI
// thread. The reconnect attempt travels as the number itself, since the
// engine's counter may have moved on by then.
void sdkStreamCallback(KSWindowParam *param, int event, int *data)
{
    // For the reconnect and capture-failure events, the int is read now and carried in the
    // pointer's bits, and null data carries 0. Other events pass the pointer as it came.
    void *info = data;
    if (event == STREAM_RECONNECTING || event == STREAM_CAPTURE_FAILED)
        info = reinterpret_cast<void *>(quintptr(data ? *data : 0));
    auto *window = static_cast<BrivanoMainWindow *>(param->userData);
    // Only the first receiver request of a burst queues a call; later ones only replace the
    // pending value. For example, START then STOP before the GUI thread runs gives one call, which
    // acts on STOP.
    if ((event == RECEIVER_REQUESTS_START || event == RECEIVER_REQUESTS_STOP) && !window->noteReceiverRequest(event))
        return;
    // Queued, so onStreamEvent runs on the window's thread, looked up by name as an invokable
    // member.
    QMetaObject::invokeMethod(window, "onStreamEvent", Qt::QueuedConnection, Q_ARG(int, event),
                              Q_ARG(void *, info));
}

} // namespace

bool isWindows10Build15063OrLater()
{
    return DesktopAbilities::extendedScreen();
}

BrivanoMainWindow::BrivanoMainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::BrivanoMainWindow)
{
    updateManager = std::make_unique<UpdateManager>(this);
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    WindowDrag::enable(this);
    // The menu, question and close holders are raised above their siblings, so they are drawn and
    // clicked on top.
    for (QWidget *holder : {ui->widget_menu, ui->widget_question, ui->widget_close})
        holder->raise();

    createActions();
    createMenus();
    createTrayIcon();

    // The record lives as long as the window; its ip points at targetIp and userData lets the
    // callback find this window. It is filled in before the engine is built on it.
    param = std::make_unique<KSWindowParam>();
    param->hwnd = desktopWindow();
    targetIp = std::make_unique<char[]>(TargetIpBytes);
    param->ip = targetIp.get();
    param->userData = this;
    param->status = 0;
    param->callback = sdkStreamCallback;
    param->reconnectLimit = 4;
    sdk = std::make_unique<KSWindowsSDK>(param.get());
    targetWindow = desktopWindow();

    discovery = std::make_unique<desktop_mdns>();
    discovery->startDiscovery();
    connect(discovery.get(), &desktop_mdns::notifyResults, this, &BrivanoMainWindow::deviceAvailibleList);
    connect(ui->listWidget, &KestroDeviceListView::connect_device_signal, this,
            &BrivanoMainWindow::connectToReceiver);
    ui->listWidget->setDialogAnchor(ui->widget_main);

    // The panel is a hidden child until the app button is checked. The event filter lets the
    // window reshape when the panel shows, hides, moves or resizes.
    appListPanel = new ApplistWidgetV2(this);
    appListPanel->hide();
    appListPanel->installEventFilter(this);
    compositor = std::make_unique<CompositorWatch>();
    connect(compositor.get(), &CompositorWatch::compositingChanged, this, &BrivanoMainWindow::updateShape);
    preview = std::make_unique<desktop_preview>(nullptr);
    preview->setMainWindow(this);
    ui->btn_menu->hide();
    toast = toastInstance();

    // The window is resized only when the scale differs from 1. panelWidth is later used by
    // centerOnScreen and keepOnScreen.
    scale = MainWindowGeometry::scaleFor(primaryScreenSize());
    if (scale != 1.0f)
        resize(MainWindowGeometry::windowSize(scale));
    panelWidth = MainWindowGeometry::panelWidth(scale);
    scaleFonts();
    scalePictures();

    startDeviceScan();
    updateManager->requestUpdateInfo(UpdateSettings::appKey(), QStringLiteral("BrivanoClient"),
                                     UpdateSettings::serviceUrl(), QStringLiteral("50"), QStringLiteral("1.3.0.827"));
    setExtendScreenEnable(0);
    virtualMonitorPlugOut();
}

BrivanoMainWindow::~BrivanoMainWindow()
{
    if (hasMultipleMonitors())
        virtualMonitorPlugOut();
    discovery->setPaused(false);
    sdk->KSStopStreaming();
    delete noticeBox;
    delete ui;
    // The workers go before the objects they use: the keeper, the query,
    // the heartbeat, discovery, then the engine and its record.
    keeper.reset();
    stopServerInfoQuery();
    sdk->KSStopHeartBeat();
    discovery.reset();
    preview.reset();
    sdk.reset();
}

int BrivanoMainWindow::currentPage() const
{
    return ui->stackedWidget->currentIndex();
}

void BrivanoMainWindow::scaleFonts()
{
    // Each pair is a base pixel size and the widgets that take it once scaled.
    const std::pair<int, QVector<QWidget *>> groups[] = {
        {22,
         {ui->label_loading, ui->label_devices_scan, ui->btn_refresh, ui->label_app_select, ui->label_screen_select,
          ui->label_exend_screen_select, ui->label_select_cast}},
        {18, {ui->label_connect_success}},
        {22, {ui->btn_start_cast, ui->btn_disconnect, ui->label_had_cast_tip, ui->btn_dis_cast}},
        {25, {ui->label_logo}},
        {22, {ui->btn_refresh_2, ui->label_unfind_device}},
    };
    for (const auto &group : groups) {
        for (QWidget *widget : group.second)
            setFontPixels(widget, MainWindowGeometry::fontPixels(scale, group.first));
    }
}

void BrivanoMainWindow::scalePictures()
{
    pictures = std::make_unique<ScaledPictures>(scale);
    pictures->apply(this);
    // At a scale of 1 or less the buttons keep their hinted height. At 1.333 a hint of 30 becomes
    // a minimum of 40.
    if (scale > 1.0f) {
        // Their height comes from their tiny font, which the scale leaves as it is.
        for (QPushButton *button : {ui->btn_screen_select, ui->btn_expansion_screen_select, ui->btn_app_select})
            button->setMinimumHeight(int(float(button->sizeHint().height()) * scale));
    }
    const int bar = MainWindowGeometry::scrollBarWidth(scale);
    // On the bar itself: a rule added to the list's sheet does not reach a
    // bar that is already polished.
    if (bar != 6)
        ui->listWidget->verticalScrollBar()->setStyleSheet(
            QStringLiteral("QScrollBar:vertical{width:%1px;}\nQScrollBar::handle:vertical{width:%1px;}").arg(bar));
}

void BrivanoMainWindow::centerOnScreen()
{
    move(MainWindowGeometry::centredPosition(primaryScreenGeometry(), geometry().size(), panelWidth));
}

void BrivanoMainWindow::keepOnScreen()
{
    // Where the user put the window, unless no screen shows its panel any
    // more (it was on the extended display, which is gone after the cast).
    const QPoint panelCentre = geometry().topLeft() + QPoint((width() - panelWidth) / 2, height() / 2);
    if (!QGuiApplication::screenAt(panelCentre))
        centerOnScreen();
}

void BrivanoMainWindow::openOverPanel(QWidget *dialog)
{
    // A dialog that is already showing is only raised, so it stays where the user moved it.
    if (!dialog->isVisible())
        DialogPlacement::centreOver(dialog, ui->widget_main);
    dialog->show();
    dialog->raise();
}

void BrivanoMainWindow::showLoadingPage(const QString &text)
{
    ui->stackedWidget->setCurrentIndex(PageLoading);
    ui->label_loading->setFullText(text);
}

void BrivanoMainWindow::startDeviceScan()
{
    scanning = true;
    showLoadingPage(tr("finde devices"));
    // The timer is made once and restarted on every scan, so each scan gets a full ScanWaitMs
    // before the not-found page.
    if (!scanTimer) {
        scanTimer = std::make_unique<QTimer>();
        connect(scanTimer.get(), &QTimer::timeout, this, &BrivanoMainWindow::trunToUnfindDevice);
    }
    scanTimer->stop();
    scanTimer->start(ScanWaitMs);
}

void BrivanoMainWindow::on_btn_refresh_clicked()
{
    ui->listWidget->clearDevices();
    startDeviceScan();
}

void BrivanoMainWindow::on_btn_refresh_2_clicked()
{
    ui->listWidget->clearDevices();
    startDeviceScan();
}

void BrivanoMainWindow::trunToUnfindDevice()
{
    scanTimer->stop();
    // A batch that arrived during the wait has cleared scanning, so a late timeout leaves the
    // device list alone.
    if (currentPage() == PageLoading && scanning)
        ui->stackedWidget->setCurrentIndex(PageUnfindDevices);
}

void BrivanoMainWindow::deviceAvailibleList(void *data)
{
    ui->listWidget->updateDevices(discovery->takeBatch(data));
    // Only the first batch after a scan switches pages; later batches just update the list.
    if (scanning) {
        ui->stackedWidget->setCurrentIndex(PageDeviceList);
        ui->btn_menu->hide();
        scanning = false;
    }
}

void BrivanoMainWindow::connectToReceiver(QString ip, bool iswindow, QString name)
{
    Q_UNUSED(iswindow)
    deviceName = name;
    deviceIp = ip;
    // The previous keeper is stopped before it is replaced. deviceIp is set first, because
    // startServerInfoQuery copies it for its worker.
    if (keeper)
        keeper->stop();
    keeper = std::make_unique<desktop_connect_manager>(ip);
    connect(keeper.get(), &desktop_connect_manager::report_status_signal, this, &BrivanoMainWindow::updatePageWidget);
    keeper->start();
    startServerInfoQuery();
}

void BrivanoMainWindow::on_btn_start_cast_clicked()
{
    // The buffer is filled before the start, so the engine reads the current address, or the
    // receiver's other one if the query found it.
    prepareTargetIp();
    updatePageWidget(StartCast);
}

void BrivanoMainWindow::on_btn_disconnect_clicked()
{
    updatePageWidget(Disconnect);
}

void BrivanoMainWindow::on_btn_dis_cast_clicked()
{
    updatePageWidget(StopCast);
}

void BrivanoMainWindow::on_btn_close_clicked()
{
    QCoreApplication::exit(0);
}

void BrivanoMainWindow::closeApp()
{
    QCoreApplication::exit(0);
}

void BrivanoMainWindow::startStreaming()
{
    // Each cast looks for the sound server anew: one may have started since.
    soundAction->setEnabled(true);
    // The sound option is enabled again here, since noteNoSoundServer may have disabled it during
    // an earlier cast.
    soundAction->setChecked(getSoundEnable() == 1);
    discovery->setPaused(true);
    sdk->KSStartStreaming();
    // This notice is shown at most once per window, and only while sound is wanted.
    if (!soundNoticeShown && getSoundEnable() == 1 && !FdkAacLibrary::available()) {
        soundNoticeShown = true;
        showNotice(noSoundText());
    }
}

void BrivanoMainWindow::noteNoSoundServer()
{
    // The option shows that there is no sound to cast; the user's choice
    // stays saved for when there is.
    soundAction->setChecked(false);
    soundAction->setEnabled(false);
    // A report that comes after its cast has ended tells nothing any more.
    if (soundServerNoticeShown || currentPage() != PageCast || getSoundEnable() != 1)
        return;
    soundServerNoticeShown = true;
    QLOG_WARN() << "No sound server answers: the cast goes on without sound";
    showNotice(noSoundServerText());
}

QString BrivanoMainWindow::noSoundServerText()
{
    return tr("No sound is cast: no sound server (PulseAudio or PipeWire) is running.");
}

QString BrivanoMainWindow::noSoundText()
{
    return tr("No sound is cast: the AAC encoder is missing. Install the package %1 from Debian's non-free "
              "component to cast sound.")
        .arg(QLatin1String(FdkAacLibrary::PackageName));
}

void BrivanoMainWindow::stopStreaming()
{
    // Discovery, paused for the cast, resumes.
    discovery->setPaused(false);
    sdk->KSStopStreaming();
}

void BrivanoMainWindow::disconnectReceiver()
{
    ui->btn_menu->hide();
    ui->stackedWidget->setCurrentIndex(PageDeviceList);
    ui->btn_app_select->setChecked(false);
    appListPanel->hide();
    if (keeper) {
        keeper->stop();
        keeper.reset();
    }
    discovery->setPaused(false);
    sdk->KSStopStreaming();
    sdk->KSStopHeartBeat();
}

void BrivanoMainWindow::raiseTargetWindow()
{
    // Only a real application window is raised: not in screen mode, and not the portal entry,
    // which has no window yet.
    if (!appMode || targetWindow == PortalPickedWindow)
        return;
    DesktopWindows windows;
    if (!windows.bringToFront(targetWindow))
        qDebug() << "the HWND is no work";
}

void BrivanoMainWindow::updatePageWidget(int code)
{
    QLOG_DEBUG() << "update page widget " << code;
    // Codes come from the buttons, the keeper's status signal and onStreamEvent, all on the GUI
    // thread.
    switch (code) {
    case Connecting:
        showLoadingPage(tr("connect_to%1").arg(deviceName, 0, QLatin1Char(' ')));
        break;
    case ConnectFailed:
    case Disconnect:
        disconnectReceiver();
        break;
    case Connected:
        ui->stackedWidget->setCurrentIndex(PageConnectSuccess);
        ui->btn_menu->show();
        setupCastOptionPage();
        sdk->KSStartHeartBeat();
        break;
    case StartCast: {
        ui->btn_app_select->setChecked(false);
        appListPanel->hide();
        DesktopWindows windows;
        // A desktop seen through the portal is cast through it or its
        // virtual monitor, which need no X display.
        const bool portalDesktop = !appMode && DesktopAbilities::castsThroughPortal();
        // For example, an application window closed after it was chosen fails isWindow, so only a
        // toast is shown and the page stays.
        if (targetWindow == PortalPickedWindow || portalDesktop || windows.isWindow(targetWindow)) {
            raiseTargetWindow();
            startStreaming();
            ui->label_had_cast_tip->setFullText(tr("have_cast_device%1").arg(deviceName, 0, QLatin1Char(' ')));
            ui->stackedWidget->setCurrentIndex(PageCast);
        } else if (!windows.isValid()) {
            QLOG_WARN() << "Cast not started: the X display cannot be opened";
            showNotice(captureFailureText(CAPTURE_NO_DISPLAY));
        } else {
            QLOG_DEBUG() << "the hwnd is unavailable";
            toast->toast(tr("the hwnd is unavailable"));
        }
        break;
    }
    case StopCast:
        ui->stackedWidget->setCurrentIndex(PageConnectSuccess);
        stopStreaming();
        // keepOnScreen runs first, so a window left on a display that went away comes back
        // centred.
        keepOnScreen();
        showNormal();
        break;
    case ServerPropertyFailed:
        QLOG_DEBUG() << "Get Server Property  failed!";
        break;
    case ConnectionLost:
        if (preview->isPreviewing())
            preview->stopPreview();
        // On the loading or device-list pages a lost connection needs no change.
        if (currentPage() == PageConnectSuccess) {
            updatePageWidget(Disconnect);
        } else if (currentPage() == PageCast) {
            stopStreaming();
            showNormal();
            updatePageWidget(Disconnect);
        }
        break;
    default:
        break;
    }
}

bool BrivanoMainWindow::noteReceiverRequest(int event)
{
    // The atomic slot holds the newest request. True means it was empty, so no call is queued yet
    // and this one must queue it.
    return pendingReceiverRequest.exchange(event) == 0;
}

void BrivanoMainWindow::onStreamEvent(int event, void *info)
{
    if (event == RECEIVER_REQUESTS_START || event == RECEIVER_REQUESTS_STOP) {
        // The newest request of a burst, which may differ from the one that
        // queued this call.
        if (const int newest = pendingReceiverRequest.exchange(0))
            event = newest;
    }
    // The address is copied from the engine's buffer only for the log lines.
    const QByteArray ip(param->ip);
    const char *target = ip.constData();
    switch (event) {
    case STREAM_CONNECTED:
        QLOG_DEBUG() << QString::asprintf("(%llx)##########Stream to %s success.",
                                          static_cast<unsigned long long>(quintptr(QThread::currentThreadId())),
                                          target);
        showMinimized();
        break;
    case STREAM_STOPPED:
        QLOG_DEBUG() << QString::asprintf("##########Stream disconnect %s.", target);
        updatePageWidget(StopCast);
        break;
    case STREAM_STOPPED_BY_RECEIVER:
        QLOG_DEBUG() << QString::asprintf("##########Stream disconnect %s by receiver.", target);
        updatePageWidget(StopCast);
        break;
    case STREAM_RECONNECTING:
        QLOG_DEBUG() << QString::asprintf("##########Stream %s is reconnecting....%d.", target,
                                          int(reinterpret_cast<quintptr>(info)));
        break;
    case STREAM_RECONNECT_EXHAUSTED:
        QLOG_DEBUG() << QString::asprintf("##########Stream %s is reconnect failed.", target);
        // An exhausted reconnect ends the connection as the disconnect button does, and the window
        // comes back.
        on_btn_disconnect_clicked();
        showNormal();
        break;
    case RECEIVER_REQUESTS_START:
        QLOG_DEBUG() << QString::asprintf("##########Stream %s is request start.", target);
        // A start requested by the receiver takes the same path as the start button.
        prepareTargetIp();
        updatePageWidget(StartCast);
        break;
    case RECEIVER_REQUESTS_STOP:
        QLOG_DEBUG() << QString::asprintf("##########Stream %s is request stop.", target);
        updatePageWidget(StopCast);
        break;
    case STREAM_NO_SOUND_SERVER:
        noteNoSoundServer();
        break;
    case STREAM_CAPTURE_FAILED:
    {
        // info carries the failure code, which captureFailureText turns into the shown reason.
        const QString reason = captureFailureText(int(reinterpret_cast<quintptr>(info)));
        QLOG_DEBUG() << QString::asprintf("##########Stream %s cannot capture the screen.", target) << reason;
        updatePageWidget(StopCast);
        showNotice(reason);
        break;
    }
    default:
        break;
    }
}

void BrivanoMainWindow::showNotice(const QString &text)
{
    // One box for the newest notice; it deletes itself when closed.
    if (!noticeBox)
        noticeBox = new messageBox(nullptr);
    // A new text replaces the one shown, in the same box.
    noticeBox->setText(text);
    noticeBox->show();
    noticeBox->raise();
    noticeBox->activateWindow();
}

void BrivanoMainWindow::hideWindow()
{
    // Hidden only when a tray exists, whose icon or Open action brings the window back; otherwise
    // it is minimised.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

void BrivanoMainWindow::closeEvent(QCloseEvent *event)
{
    // The user's close request (Alt+F4) only hides the window, as the Hide
    // action does; one from the program or the session closes it.
    if (!event->spontaneous()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    hideWindow();
}

void BrivanoMainWindow::updateShape()
{
    // While hidden nothing is computed; showEvent sets the shape when the window appears.
    if (!isVisible())
        return;
    // The region is built from the drawn pixels. Which pixels count depends on whether a
    // compositor runs.
    setMask(DrawnRegion::of(this, compositor->isCompositing() ? ComposedAlpha : OpaqueAlpha));
}

bool BrivanoMainWindow::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // The same region in the window's units covers other pixels on a screen
    // of another scale: the native shape is set again.
    if (event->type() == QEvent::ScreenChangeInternal && windowHandle() && !mask().isEmpty())
        windowHandle()->setMask(mask());
    return handled;
}

bool BrivanoMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == appListPanel) {
        // A hidden list gets its move and resize when it shows (or when the
        // window is drawn for its shape): only a shown list's count.
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
            updateShape();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (appListPanel->isVisible())
                updateShape();
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void BrivanoMainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The window draws its panel's shadow; one of the compositor's would
    // darken the room kept for the application list.
    compositor->declineShadow(windowHandle());
    updateShape();
}

void BrivanoMainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Every resize changes the drawn region, so the mask is computed again.
    updateShape();
}

void BrivanoMainWindow::createActions()
{
    // action builds a QAction owned by parent and connects its trigger to a member slot. checkable
    // also sets its first state from the saved setting.
    auto action = [this](QObject *parent, const QString &text, void (BrivanoMainWindow::*slot)()) {
        auto *made = new QAction(text, parent);
        connect(made, &QAction::triggered, this, slot);
        return made;
    };
    auto checkable = [&](QObject *parent, const QString &text, void (BrivanoMainWindow::*slot)(), bool checked) {
        QAction *made = action(parent, text, slot);
        made->setCheckable(true);
        made->setChecked(checked);
        return made;
    };
    hideAction = action(this, tr("str_hide"), &BrivanoMainWindow::hideWindow);
    openAction = action(this, tr("str_open"), &BrivanoMainWindow::showNormal);
    exitAction = action(this, tr("str_exit"), &BrivanoMainWindow::closeApp);
    aboutAction = action(this, tr("str_about"), &BrivanoMainWindow::showAbout);
    faqAction = action(this, tr("str_faq"), &BrivanoMainWindow::showHelp);
    feedbackAction = action(this, tr("str_feedback"), &BrivanoMainWindow::showFeedback);
    // In the exclusive groups exactly one action is checked: full screen when the saved ratio is
    // 1, and speed when the saved stream mode is 0.
    aspectRatioGroup = new QActionGroup(this);
    aspectRatioGroup->setExclusive(true);
    const bool fullScreen = getAspectRatio() == 1;
    fullScreenAction = checkable(aspectRatioGroup, tr("str_fullscreen"),
                                 &BrivanoMainWindow::changeAspectRadioFullScreen, fullScreen);
    keepRatioAction = checkable(aspectRatioGroup, tr("keep_ratio"), &BrivanoMainWindow::changeAspectRadioKeepRatio,
                                !fullScreen);
    soundAction = checkable(this, tr("str_sound"), &BrivanoMainWindow::enableSound, getSoundEnable() == 1);
    mouseAction = checkable(this, tr("str_mouse"), &BrivanoMainWindow::enableMouse, getMouseEnable() == 1);
    touchAction = checkable(this, tr("str_touchEnable"), &BrivanoMainWindow::enableTouch, getTouchEnable() == 1);
    tvMirrorAction = action(this, tr("str_tvMirror"), &BrivanoMainWindow::startTVMirror);
    streamModeGroup = new QActionGroup(this);
    streamModeGroup->setExclusive(true);
    const bool speed = getStreamMode() == 0;
    speedAction = checkable(streamModeGroup, tr("str_speed"), &BrivanoMainWindow::speedFirst, speed);
    qualityAction = checkable(streamModeGroup, tr("str_high_quality"), &BrivanoMainWindow::qualityFirst, !speed);
}

void BrivanoMainWindow::createMenus()
{
    auto menu = [this](const QString &title) {
        auto *made = new QMenu(title, this);
        made->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        made->setAttribute(Qt::WA_TranslucentBackground);
        return made;
    };
    // Each menu is a frameless, translucent popup owned by the window.
    displayModeMenu = menu(tr("str_display_mode"));
    displayModeMenu->addAction(speedAction);
    displayModeMenu->addSeparator();
    displayModeMenu->addAction(qualityAction);
    screenModeMenu = menu(tr("str_screen_mode"));
    screenModeMenu->addAction(fullScreenAction);
    screenModeMenu->addSeparator();
    screenModeMenu->addAction(keepRatioAction);
    castContentMenu = menu(tr("str_cast_content"));
    castContentMenu->addAction(soundAction);
    castContentMenu->addSeparator();
    castContentMenu->addAction(mouseAction);

    optionsMenu = menu(tr("str_options"));
    optionsMenu->addMenu(screenModeMenu);
    optionsMenu->addSeparator();
    optionsMenu->addMenu(displayModeMenu);
    optionsMenu->addSeparator();
    optionsMenu->addMenu(castContentMenu);
    optionsMenu->addSeparator();
    optionsMenu->addAction(touchAction);
    optionsMenu->addSeparator();
    optionsMenu->addAction(tvMirrorAction);

    helpMenu = menu(tr("str_help"));
    helpMenu->addAction(hideAction);
    helpMenu->addSeparator();
    helpMenu->addAction(feedbackAction);
    helpMenu->addSeparator();
    helpMenu->addAction(aboutAction);

    // Shown once so that their sizes are known when they are first placed.
    for (QMenu *sized : {optionsMenu, helpMenu}) {
        sized->show();
        sized->hide();
    }
}

void BrivanoMainWindow::createTrayIcon()
{
    trayMenu = new QMenu(this);
    trayMenu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    trayMenu->setAttribute(Qt::WA_TranslucentBackground);
    trayMenu->addAction(openAction);
    trayMenu->addSeparator();
    trayMenu->addAction(aboutAction);
    trayMenu->addSeparator();
    trayMenu->addAction(exitAction);
    trayIcon = new QSystemTrayIcon(this);
    // The tray menu shares openAction, aboutAction and exitAction with the window's menus.
    trayIcon->setContextMenu(trayMenu);
    trayIcon->setToolTip(tr("Loomtide"));
    trayIcon->setIcon(QIcon(QStringLiteral(":/res/res/icon.png")));
    connect(trayIcon, &QSystemTrayIcon::activated, this, &BrivanoMainWindow::systemTrayIconActivated);
    trayIcon->show();
}

void BrivanoMainWindow::systemTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A click on the icon brings a hidden or minimised window back, as its
    // menu's "Open" does.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        showNormal();
}

void BrivanoMainWindow::showMenuUnder(QMenu *menu, QWidget *button)
{
    // The menu's width is already known, because createMenus showed it once. The local position is
    // then mapped to global coordinates under the button.
    const QPoint local = MainWindowGeometry::menuPosition(button->size(), menu->width(), scale);
    menu->move(button->mapToGlobal(local));
    menu->show();
}

void BrivanoMainWindow::on_btn_menu_clicked()
{
    showMenuUnder(optionsMenu, ui->btn_menu);
}

void BrivanoMainWindow::on_btn_question_clicked()
{
    showMenuUnder(helpMenu, ui->btn_question);
}

void BrivanoMainWindow::enableSound()
{
    // Each toggle flips the saved 0 or 1; the action's checkmark flips by itself on trigger.
    setSoundEnable(!getSoundEnable());
}

void BrivanoMainWindow::enableMouse()
{
    setMouseEnable(!getMouseEnable());
}

void BrivanoMainWindow::enableTouch()
{
    setTouchEnable(!getTouchEnable());
}

void BrivanoMainWindow::changeAspectRadioFullScreen()
{
    setAspectRatio(1);
}

void BrivanoMainWindow::changeAspectRadioKeepRatio()
{
    setAspectRatio(0);
}

void BrivanoMainWindow::speedFirst()
{
    QLOG_DEBUG() << "speed first...";
    // Checked here too, so calling the slot directly also moves the group's mark.
    speedAction->setChecked(true);
    setStreamMode(0);
}

void BrivanoMainWindow::qualityFirst()
{
    QLOG_DEBUG() << "qualityFirst first...";
    qualityAction->setChecked(true);
    setStreamMode(1);
}

void BrivanoMainWindow::showAbout()
{
    // Made on first use without a parent and reused after that.
    if (!aboutDialog)
        aboutDialog = std::make_unique<AboutDialog>(nullptr);
    openOverPanel(aboutDialog.get());
}

void BrivanoMainWindow::showFeedback()
{
    if (!feedbackDialog)
        feedbackDialog = std::make_unique<DialogFreedBack>(nullptr);
    openOverPanel(feedbackDialog.get());
}

void BrivanoMainWindow::showHelp()
{
    QLOG_DEBUG() << "showHelp";
    // The copy goes to the program's own cache folder: a faq.pdf elsewhere
    // may be the user's. The copy from the resources is read-only, so the
    // previous one is made writable before it is replaced.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // An empty cache location or a folder that cannot be made opens nothing, and so does a failed
    // copy.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    const QString target = folder + QStringLiteral("/faq.pdf");
    if (QFile::exists(target)) {
        QFile::setPermissions(target, QFileDevice::ReadUser | QFileDevice::WriteUser);
        QFile::remove(target);
    }
    if (QFile::copy(QStringLiteral(":/res/res/faq.pdf"), target))
        QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

void BrivanoMainWindow::startTVMirror()
{
    // On the connected page the button toggles the preview. During a cast it first asks for
    // confirmation. On other pages it does nothing.
    if (currentPage() == PageConnectSuccess) {
        if (preview->isPreviewing())
            preview->stopPreview();
        else
            preview->startPreview(deviceIp);
    } else if (currentPage() == PageCast) {
        if (!previewConfirmDialog) {
            previewConfirmDialog = std::make_unique<PreviewConfirmDialog>(nullptr);
            connect(previewConfirmDialog.get(), &PreviewConfirmDialog::btnOKClickedSingal, this,
                    &BrivanoMainWindow::discastAndStartPreView);
        }
        openOverPanel(previewConfirmDialog.get());
    }
}

void BrivanoMainWindow::discastAndStartPreView()
{
    // A preview that is already running is stopped, and the cast is left as it is.
    if (preview->isPreviewing()) {
        preview->stopPreview();
        return;
    }
    updatePageWidget(StopCast);
    preview->startPreview(deviceIp);
    // Stopping the cast makes the engine report its stop, whose page code
    // shows this window again; hide it once more while the preview runs.
    QTimer::singleShot(PreviewHideDelayMs, this, &BrivanoMainWindow::hide);
}

void BrivanoMainWindow::setupCastOptionPage()
{
    // The extended-screen option is shown and grouped only when DesktopAbilities::extendedScreen
    // allows it.
    const bool extended = isWindows10Build15063OrLater();
    ui->widget_cast_extend->setVisible(extended);
    // The group is rebuilt on every connection, and deleting the old one drops its buttons and its
    // connection.
    delete castGroup;
    castGroup = new QButtonGroup(this);
    castGroup->addButton(ui->btn_screen_select, fullScreenId);
    if (extended)
        castGroup->addButton(ui->btn_expansion_screen_select, extendedScreenId);
    ui->btn_screen_select->setChecked(true);
    // The panel's rows join the new group with their row indexes as ids.
    appListPanel->refreshWindowList(castGroup);
    ui->btn_app_select->setChecked(false);
    appListPanel->hide();
    connect(castGroup, &QButtonGroup::idClicked, this, &BrivanoMainWindow::castWindowSelect);
    // Each connection starts in full-screen mode on the desktop window, and the engine gets that
    // target and the current address.
    targetWindow = desktopWindow();
    appMode = false;
    param->hwnd = targetWindow;
    prepareTargetIp();
}

void BrivanoMainWindow::castWindowSelect(int select)
{
    QLOG_DEBUG() << "BrivanoMainWindow::castWindowSelect" << select;
    if (select == fullScreenId) {
        targetWindow = desktopWindow();
        setExtendScreenEnable(0);
        appMode = false;
    } else if (select == extendedScreenId) {
        // A virtual monitor is plugged in only when there is one monitor; the message shows when
        // plugging it in fails.
        if (!hasMultipleMonitors() && !virtualMonitorPlugIn())
            showVirtualMonitorMessage();
        setExtendScreenEnable(1);
        targetWindow = desktopWindow();
        appMode = false;
    } else {
        setExtendScreenEnable(0);
        appMode = true;
        // Any other id is an application row's index. An index without a row gives the desktop
        // window.
        targetWindow = appListPanel->windowForIndex(select);
    }
    param->hwnd = targetWindow;
}

void BrivanoMainWindow::on_btn_app_select_clicked(bool checked)
{
    if (!checked) {
        appListPanel->hide();
        return;
    }
    // The panel is placed again on every showing, and the refresh keeps the chosen window's row
    // checked, or clicks the first row when that window is gone.
    appListPanel->move(MainWindowGeometry::appPanelPosition(scale, isWindows10Build15063OrLater()));
    appListPanel->refreshWindowList(castGroup, appMode, targetWindow);
    appListPanel->show();
}

void BrivanoMainWindow::prepareTargetIp()
{
    // Zero-filled first, so a 15-character address, which is cut to fit, still ends in a zero
    // byte.
    std::memset(targetIp.get(), 0, TargetIpBytes);
    QString address = deviceIp;
    if (!opsIp.isEmpty()) {
        QLOG_DEBUG() << "mirror to ops::" << opsIp;
        address = opsIp;
    }
    const QByteArray bytes = address.toLatin1().left(TargetIpBytes - 1);
    std::memcpy(targetIp.get(), bytes.constData(), size_t(bytes.size()));
}

void BrivanoMainWindow::startServerInfoQuery()
{
    // The previous receiver's other address is cleared, so a cast never goes to it.
    opsIp.clear();
    // Any running query is stopped and waited for before the thread is replaced.
    stopServerInfoQuery();
    serverInfoStop = false;
    // The worker reads its own copy of the address, not deviceIp.
    serverInfoAddress = deviceIp;
    serverInfoThread = std::make_unique<QThread>();
    // The direct connection runs doWork on the new thread, as it starts.
    connect(serverInfoThread.get(), &QThread::started, this, &BrivanoMainWindow::doWork, Qt::DirectConnection);
    serverInfoThread->start(QThread::InheritPriority);
}

void BrivanoMainWindow::stopServerInfoQuery()
{
    if (!serverInfoThread)
        return;
    // The request polls this flag through the lambda in doWork, and wait blocks until the thread
    // has finished.
    serverInfoStop = true;
    serverInfoThread->wait();
}

void BrivanoMainWindow::doWork()
{
    // The request runs on the worker thread.
    const QString reply = ServerInfo::requestServerInfo(serverInfoAddress, [this] { return serverInfoStop.load(); });
    if (!reply.isEmpty()) {
        const QByteArray bytes = reply.toUtf8();
        QLOG_DEBUG() << PeerText(bytes);
        // The result goes back queued, together with the address that was asked, so setOpsIp can
        // drop a stale answer.
        if (const std::optional<QString> ops = ServerInfo::opsAddress(bytes))
            QMetaObject::invokeMethod(
                this, [this, queried = serverInfoAddress, address = *ops] { setOpsIp(queried, address); },
                Qt::QueuedConnection);
    }
    // The thread's loop is ended here, so the thread finishes once doWork returns.
    QThread::currentThread()->quit();
}

void BrivanoMainWindow::setOpsIp(const QString &queried, const QString &ops)
{
    // The answer of an earlier receiver's query can arrive after the next
    // connection has begun: it must not redirect that receiver's cast.
    if (queried != deviceIp)
        return;
    opsIp = ops;
    QLOG_DEBUG() << "get the OPS IP:" << opsIp;
}
