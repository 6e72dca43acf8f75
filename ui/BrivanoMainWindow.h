#pragma once

#include "WindowHandle.h"

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>

#include <atomic>
#include <memory>

class AboutDialog;
class ApplistWidgetV2;
class DialogFreedBack;
class KSWindowsSDK;
class PreviewConfirmDialog;
class QAction;
class QActionGroup;
class QButtonGroup;
class QMenu;
class QThread;
class QTimer;
class Toast;
class UpdateManager;
class desktop_connect_manager;
class desktop_mdns;
class desktop_preview;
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

    explicit BrivanoMainWindow(QWidget *parent = nullptr);
    ~BrivanoMainWindow() override;

    void centerOnScreen();
    int currentPage() const;
    float windowScale() const { return scale; }
    // From an engine thread: the receiver asks to start or stop the cast.
    // True when no request is pending yet, so that one call of
    // on_stream_calback is to be queued; otherwise the pending call will act
    // on this newer request instead. A burst thus queues one start or stop.
    bool noteReceiverRequest(int event);

public slots:
    void on_btn_close_clicked();
    void deviceAvailibleList(void *data);
    void on_btn_refresh_clicked();
    void on_clicked_connect_device(QString ip, bool iswindow, QString name);
    void updatePageWidget(int code);
    void on_btn_start_cast_clicked();
    void on_btn_disconnect_clicked();
    void on_btn_dis_cast_clicked();
    void on_btn_app_select_clicked(bool checked);
    void castWindowSelect(int select);
    void on_btn_refresh_2_clicked();
    void trunToUnfindDevice();
    void on_stream_calback(int event, void *info);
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

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createTrayIcon();
    void scaleFonts();
    void startDeviceScan();
    void showLoadingPage(const QString &text);
    void startStreaming();
    void stopStreaming();
    void disconnectReceiver();
    void setupCastOptionPage();
    void prepareTargetIp();
    void startServerInfoQuery();
    void raiseTargetWindow();
    // What the user reads when the engine cannot capture the screen.
    QString captureFailureText(int failure) const;
    void showMenuUnder(QMenu *menu, QWidget *button);
    // Keeps the OPS address that the query of receiver queried found.
    void setOpsIp(const QString &queried, const QString &ops);

    Ui::BrivanoMainWindow *ui = nullptr;
    QPoint dragOffset;
    bool dragging = false;
    std::unique_ptr<desktop_mdns> discovery;
    float scale = 1.0f;
    QString deviceName;
    QString deviceIp;
    std::unique_ptr<desktop_connect_manager> keeper;
    ApplistWidgetV2 *appListPanel = nullptr;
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
    QString serverInfoAddress;
    QString opsIp;
    bool appMode = false;
    Toast *toast = nullptr;
    QButtonGroup *castGroup = nullptr;
    int panelWidth = 350;
    // The receiver's start or stop request that a queued on_stream_calback
    // has yet to act on; 0 for none.
    std::atomic<int> pendingReceiverRequest{0};
};

// Whether the extended display can be offered: on this system, whether the
// display can take the virtual monitor (RandR 1.5 monitors).
bool isWindows10Build15063OrLater();
