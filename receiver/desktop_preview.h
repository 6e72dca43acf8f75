#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class ImageLoader;
class QMouseEvent;
class QPropertyAnimation;
class QPushButton;
class desktop_eventhelper;
class desktop_preview_toolbar;

namespace Ui {
class desktop_preview;
}

// The receiver's screen in a window of its own ("TV mirror"): shows the
// picture loader's pictures, turns clicks and drags on them into touches on
// the receiver and offers its Back and Home keys on a slide-in side toolbar.
// The main window is hidden while a preview runs. Closing only hides this
// window, which is used again for the next preview.
class desktop_preview : public QWidget
{
    Q_OBJECT

public:
    static constexpr int TitleBarHeight = 40;
    static constexpr int PictureWidth = 960;
    static constexpr int PictureHeight = 540;
    static constexpr int ArrowWidth = 45;
    static constexpr int ArrowHeight = 99;
    static constexpr int SlideMs = 200;
    static constexpr int RecentreDelayMs = 100;

    // The windowed geometry, centred on a primary screen of that size.
    static QRect normalGeometry(const QSize &screen);
    // The toolbar just beyond the right edge, and flush with it.
    static QPoint toolbarHiddenPos(const QSize &window, const QSize &toolbar);
    static QPoint toolbarShownPos(const QSize &window, const QSize &toolbar);
    static QPoint arrowButtonPos(const QSize &window);
    static QPoint resizeButtonPos(int windowWidth, bool fullScreen);

    explicit desktop_preview(QWidget *parent = nullptr);
    ~desktop_preview() override;

    void setMainWindow(QWidget *window);
    void startPreview(QString ip);
    void stopPreview();
    bool isPreviewing() const;
    // A picture the loader has decoded at the label's size; the loader may
    // decode the next one once this has run.
    void showImage(QImage image);

public slots:
    void closeButtonEvent(bool);
    void toggleFullscreen();
    void showNormalWindow();
    void showToolBar();
    void hideToolBar();
    void showRightMenu();
    void hideRightMenu();
    void onMenuClicked(int hint);
    void on_btn_close_clicked();
    void on_btn_mini_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Tells the loader the picture label's size whenever it changes.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Touch { Down, Move, Up };

    bool inTitleBar(const QMouseEvent *event) const;
    void sendTouch(Touch touch, const QMouseEvent *event);
    void leaveFullScreen();
    void updateResizeButton();
    void updateToolbarPositions();

    std::unique_ptr<Ui::desktop_preview> ui;
    QWidget *mainWindow = nullptr;
    QPushButton *btn_resize = nullptr;
    std::unique_ptr<ImageLoader> imageLoader;
    std::unique_ptr<desktop_eventhelper> eventHelper;
    bool fullScreen = false;
    QPushButton *arrowButton = nullptr;
    desktop_preview_toolbar *toolbar = nullptr;
    QPropertyAnimation *showAnimation = nullptr;
    QPropertyAnimation *hideAnimation = nullptr;
    QPoint hiddenPos;
    QPoint shownPos;
    QPoint dragOffset;
    bool dragging = false;
};
