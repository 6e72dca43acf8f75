#pragma once

#include "WindowHandle.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <atomic>
#include <memory>

class AboutDialog;
class ApplistWidgetV2;
class CompositorWatch;
class DialogFreedBack;
class KSWindowsSDK;
class PreviewConfirmDialog;
class QAction;
class QActionGroup;
class QButtonGroup;
class QMenu;
class QThread;
class QTimer;
class ScaledPictures;
class Toast;
class UpdateManager;
class desktop_connect_manager;
class desktop_mdns;
class desktop_preview;
class messageBox;
struct KSWindowParam;

namespace Ui {
class BrivanoMainWindow;
}

// The only main window: finds receivers, connects to one, offers what to
// cast and drives the cast from the user's side, page by page.
class BrivanoMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Codes of updatePageWidget: 1, 2, 3 and 17 come from the connection
    // keeper, the others from the window itself.
    enum PageCode {
        Connecting = 1,
        ConnectFailed = 2,
        Connected = 3,
        Disconnect = 4,
        StartCast = 6,
        StopCast = 7,
        ServerPropertyFailed = 8,
        ConnectionLost = 17
    };
    enum PageIndex { PageLoading = 0, PageUnfindDevices = 1, PageConnectSuccess = 2, PageCast = 3, PageDeviceList = 4 };

    static constexpr int ScanWaitMs = 5000;
    static constexpr int PreviewHideDelayMs = 1000;
    // The least opacity of a pixel inside the window's shape. A compositor
    // blends the shadows over the desktop; without one a translucent pixel
    // shows over black, so only the panels themselves are kept (their
    // shadows stay below 150).
    static constexpr int ComposedAlpha = 1;
    static constexpr int OpaqueAlpha = 200;

    explicit BrivanoMainWindow(QWidget *parent = nullptr);
    ~BrivanoMainWindow() override;

    void centerOnScreen();
    int currentPage() const;
    float windowScale() const { return scale; }
    // From an engine thread: the receiver asks to start or stop the cast.
    // True when no request is pending yet, so that one call of
    // onStreamEvent is to be queued; otherwise the pending call will act
    // on this newer request instead. A burst thus queues one start or stop.
    bool noteReceiverRequest(int event);
    // What the user reads, once, when a cast with sound finds no AAC encoder.
    static QString noSoundText();
    // What the user reads, once, when a cast with sound finds no sound server.
    static QString noSoundServerText();

public slots:
    void on_btn_close_clicked();
    void deviceAvailibleList(void *data);
    void on_btn_refresh_clicked();
    void connectToReceiver(QString ip, bool iswindow, QString name);
    void updatePageWidget(int code);
    void on_btn_start_cast_clicked();
    void on_btn_disconnect_clicked();
    void on_btn_dis_cast_clicked();
    void on_btn_app_select_clicked(bool checked);
    void castWindowSelect(int select);
    void on_btn_refresh_2_clicked();
    void trunToUnfindDevice();
    void onStreamEvent(int event, void *info);
    void on_btn_menu_clicked();
    void on_btn_question_clicked();
    void startTVMirror();
    void discastAndStartPreView();
    void showHelp();
    void showAbout();
    void showFeedback();
    void enableTouch();
    void enableSound();
    void enableMouse();
    void changeAspectRadioFullScreen();
    void changeAspectRadioKeepRatio();
    void speedFirst();
    void qualityFirst();
    void closeApp();
    void doWork();
    void systemTrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    // Hides the window to the tray, or minimises it where the desktop shows
    // no tray, so that it stays reachable.
    void hideWindow();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Shapes the window to what it draws: the panel, its shadow where a
    // compositor shows it, and the application list while it is open.
    void updateShape();
    void createActions();
    void createMenus();
    void createTrayIcon();
    void scaleFonts();
    // The pictures and scroll bar of the page, which the fonts' scale leaves
    // at their 1920 sizes.
    void scalePictures();
    void startDeviceScan();
    void showLoadingPage(const QString &text);
    void startStreaming();
    void stopStreaming();
    void disconnectReceiver();
    void setupCastOptionPage();
    void prepareTargetIp();
    void startServerInfoQuery();
    // Asks the query in flight to end and waits for its thread (a step).
    void stopServerInfoQuery();
    void raiseTargetWindow();
    // Centres the window on the primary screen only when no screen shows
    // its panel.
    void keepOnScreen();
    // Shows a dialog of this window centred over its panel (where it is
    // opened, not where it was left).
    void openOverPanel(QWidget *dialog);
    // Shows the text in a box that stays until the user closes it.
    void showNotice(const QString &text);
    // The engine found no sound server for the cast.
    void noteNoSoundServer();
    void showMenuUnder(QMenu *menu, QWidget *button);
    // Keeps the OPS address that the query of receiver queried found.
    void setOpsIp(const QString &queried, const QString &ops);

    Ui::BrivanoMainWindow *ui = nullptr;
    std::unique_ptr<desktop_mdns> discovery;
    float scale = 1.0f;
    std::unique_ptr<ScaledPictures> pictures;
    QString deviceName;
    QString deviceIp;
    std::unique_ptr<desktop_connect_manager> keeper;
    ApplistWidgetV2 *appListPanel = nullptr;
    std::unique_ptr<CompositorWatch> compositor;
    WindowHandle targetWindow = 0;
    int fullScreenId = -3;
    int extendedScreenId = -4;
    bool scanning = false;
    std::unique_ptr<QTimer> scanTimer;
    std::unique_ptr<KSWindowParam> param;
    std::unique_ptr<char[]> targetIp;
    std::unique_ptr<KSWindowsSDK> sdk;
    std::unique_ptr<UpdateManager> updateManager;
    std::unique_ptr<desktop_preview> preview;

    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QMenu *displayModeMenu = nullptr;
    QMenu *optionsMenu = nullptr;
    QMenu *screenModeMenu = nullptr;
    QMenu *helpMenu = nullptr;
    QMenu *castContentMenu = nullptr;
    QActionGroup *streamModeGroup = nullptr;
    QActionGroup *aspectRatioGroup = nullptr;
    QAction *hideAction = nullptr;
    QAction *openAction = nullptr;
    QAction *exitAction = nullptr;
    QAction *aboutAction = nullptr;
    QAction *faqAction = nullptr;
    QAction *feedbackAction = nullptr;
    QAction *fullScreenAction = nullptr;
    QAction *keepRatioAction = nullptr;
    QAction *soundAction = nullptr;
    QAction *mouseAction = nullptr;
    QAction *touchAction = nullptr;
    QAction *tvMirrorAction = nullptr;
    QAction *speedAction = nullptr;
    QAction *qualityAction = nullptr;

    std::unique_ptr<PreviewConfirmDialog> previewConfirmDialog;
    std::unique_ptr<AboutDialog> aboutDialog;
    std::unique_ptr<DialogFreedBack> feedbackDialog;
    std::unique_ptr<QThread> serverInfoThread;
    // Ends the query in flight within a step when the window goes or the
    // next receiver is asked.
    std::atomic<bool> serverInfoStop{false};
    QString serverInfoAddress;
    QString opsIp;
    bool appMode = false;
    Toast *toast = nullptr;
    QPointer<messageBox> noticeBox;
    bool soundNoticeShown = false;
    bool soundServerNoticeShown = false;
    QButtonGroup *castGroup = nullptr;
    int panelWidth = 350;
    // The receiver's start or stop request that a queued onStreamEvent
    // has yet to act on; 0 for none.
    std::atomic<int> pendingReceiverRequest{0};
};

// Whether the extended display can be offered: on this system, whether the
// display can take the virtual monitor (RandR 1.5 monitors).
bool isWindows10Build15063OrLater();
