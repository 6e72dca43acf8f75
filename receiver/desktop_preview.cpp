/*
 * Shows the receiver's screen in a frameless window: startPreview makes and starts an ImageLoader
 * whose pictures fill the label and a desktop_eventhelper that gets the mouse as touches, hiding
 * the main window; stopPreview stops and destroys both and shows it again. A press in the title
 * band drags the window instead, unless it is full screen. The arrow button slides a toolbar in
 * from the right edge, whose menu sends Back or Home or slides it away. Closing is turned into
 * stopping the preview and hiding.
 */
#include "desktop_preview.h"

#include "ImageLoader.h"
#include "QsLog.h"
#include "desktop_eventhelper.h"
#include "desktop_preview_toolbar.h"
#include "ui_desktop_preview.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

namespace {
constexpr int ResizeButtonSide = 32;
constexpr int ResizeButtonRightInset = 42;
const QSize ToolbarRequestedSize(75, 320);
const char FullscreenButtonStyle[] = "QPushButton#btn_resize {border-image: url(:/res/res/menu_fullscreen.png);}";
const char NormalButtonStyle[] = "QPushButton#btn_resize {border-image: url(:/res/res/menu_normal.png);}";

QSize primaryScreenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // No primary screen gives an invalid size, which normalGeometry still uses.
    return screen ? screen->geometry().size() : QSize();
}
} // namespace

QRect desktop_preview::normalGeometry(const QSize &screen)
{
    // Centres a window of the picture size plus the title band on the given screen size.
    return QRect((screen.width() - PictureWidth) / 2, (screen.height() - TitleBarHeight - PictureHeight) / 2,
                 PictureWidth, TitleBarHeight + PictureHeight);
}

QPoint desktop_preview::toolbarHiddenPos(const QSize &window, const QSize &toolbar)
{
    // Just past the right edge, centred vertically; e.g. a 1280 x 720 window and a 75 x 320
    // toolbar give (1280, 200) hidden and (1205, 200) shown.
    return QPoint(window.width(), (window.height() - toolbar.height()) / 2);
}

QPoint desktop_preview::toolbarShownPos(const QSize &window, const QSize &toolbar)
{
    return QPoint(window.width() - toolbar.width(), (window.height() - toolbar.height()) / 2);
}

QPoint desktop_preview::arrowButtonPos(const QSize &window)
{
    return QPoint(window.width() - ArrowWidth, window.height() / 2 - ArrowHeight / 2);
}

QPoint desktop_preview::resizeButtonPos(int windowWidth, bool fullScreen)
{
    // 42 pixels in from the right edge, e.g. x 1238 in a 1280-wide window; y is 10 in full screen
    // and 50 otherwise.
    return QPoint(windowWidth - ResizeButtonRightInset, fullScreen ? 10 : 50);
}

desktop_preview::desktop_preview(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::desktop_preview)
{
    ui->setupUi(this);
    // A picture must not set the window's minimum size; it is stretched to
    // whatever the label has.
    ui->imageLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The filter passes the label's resizes on to the loader.
    ui->imageLabel->installEventFilter(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);

    btn_resize = new QPushButton(this);
    btn_resize->setObjectName(QStringLiteral("btn_resize"));
    btn_resize->setFixedSize(ResizeButtonSide, ResizeButtonSide);
    btn_resize->setStyleSheet(QLatin1String(NormalButtonStyle));
    btn_resize->raise();
    connect(btn_resize, SIGNAL(clicked(bool)), this, SLOT(toggleFullscreen()));

    arrowButton = new QPushButton(this);
    arrowButton->setObjectName(QStringLiteral("arrowButton"));
    arrowButton->resize(ArrowWidth, ArrowHeight);
    arrowButton->setStyleSheet(
        QStringLiteral("background-color:transparent;border-image: url(:/res/res/icon_arrow_left.png);"));
    // Placed from the size the form gave; each resizeEvent moves it again.
    arrowButton->move(arrowButtonPos(size()));

    toolbar = new desktop_preview_toolbar(this);
    toolbar->resize(ToolbarRequestedSize);
    toolbar->hide();

    // Computed from the toolbar's size after the resize above.
    updateToolbarPositions();
    // The end points are set at each slide, from the latest window size.
    showAnimation = new QPropertyAnimation(toolbar, "pos", this);
    showAnimation->setDuration(SlideMs);
    hideAnimation = new QPropertyAnimation(toolbar, "pos", this);
    hideAnimation->setDuration(SlideMs);

    connect(arrowButton, SIGNAL(clicked(bool)), this, SLOT(showToolBar()));
    connect(toolbar, SIGNAL(onMenuClicked(int)), this, SLOT(onMenuClicked(int)));
    // The arrow returns only when the hide slide has finished.
    connect(hideAnimation, SIGNAL(finished()), this, SLOT(showRightMenu()));

    setGeometry(normalGeometry(primaryScreenSize()));
}

desktop_preview::~desktop_preview() = default;

void desktop_preview::setMainWindow(QWidget *window)
{
    mainWindow = window;
}

void desktop_preview::startPreview(QString ip)
{
    // Made only once per preview; a repeated call just leaves full screen and hides the main
    // window again.
    if (!imageLoader) {
        imageLoader = std::make_unique<ImageLoader>(ip);
        // Queued from the loader's thread: a picture still on its way after
        // stopPreview is dropped here.
        connect(imageLoader.get(), &ImageLoader::imageLoadSuccess, this, [this](const QImage &image) {
            if (imageLoader)
                showImage(image);
        });
        // Given before start, so the loader knows the label's size from the first picture.
        imageLoader->setPictureSize(ui->imageLabel->size());
        imageLoader->start();
    }
    if (!eventHelper) {
        eventHelper = std::make_unique<desktop_eventhelper>(ip);
        eventHelper->start();
    }
    leaveFullScreen();
    if (mainWindow)
        mainWindow->hide();
    QLOG_DEBUG() << "desktop_preview::startPreview";
}

void desktop_preview::stopPreview()
{
    if (imageLoader) {
        imageLoader->stop();
        // Resetting nulls imageLoader, which the queued lambda and showImage check before using
        // it.
        imageLoader.reset();
    }
    if (eventHelper) {
        eventHelper->stop();
        eventHelper.reset();
    }
    hide();
    if (mainWindow)
        mainWindow->show();
    // Clears the last picture, so the next preview starts on this text.
    ui->imageLabel->setText(tr("Loading..."));
    QLOG_DEBUG() << "desktop_preview::stopPreview";
}

bool desktop_preview::isPreviewing() const
{
    // True from startPreview to stopPreview, as long as the loader exists.
    return imageLoader != nullptr;
}

void desktop_preview::showImage(QImage image)
{
    if (!image.isNull())
        ui->imageLabel->setPixmap(QPixmap::fromImage(image));
    // Acknowledged to the loader even when the image is null.
    if (imageLoader)
        imageLoader->pictureTaken();
}

void desktop_preview::closeButtonEvent(bool)
{
    // Goes through closeEvent, which stops the preview instead of closing.
    close();
}

void desktop_preview::toggleFullscreen()
{
    if (fullScreen) {
        leaveFullScreen();
        // The window is put back in the screen's centre only after RecentreDelayMs.
        QTimer::singleShot(RecentreDelayMs, this, SLOT(showNormalWindow()));
    } else {
        // Set before showFullScreen, so the resize it brings lays the button out for full screen.
        fullScreen = true;
        showFullScreen();
        updateResizeButton();
    }
}

void desktop_preview::showNormalWindow()
{
    setGeometry(normalGeometry(primaryScreenSize()));
}

void desktop_preview::showToolBar()
{
    // The end points come from the positions cached at the last resize.
    showAnimation->setStartValue(hiddenPos);
    showAnimation->setEndValue(shownPos);
    showAnimation->start();
    toolbar->show();
    arrowButton->hide();
}

void desktop_preview::hideToolBar()
{
    hideAnimation->setStartValue(shownPos);
    hideAnimation->setEndValue(hiddenPos);
    hideAnimation->start();
}

void desktop_preview::showRightMenu()
{
    arrowButton->show();
}

void desktop_preview::hideRightMenu()
{
    arrowButton->hide();
}

void desktop_preview::onMenuClicked(int hint)
{
    QLOG_DEBUG() << "Menu clicked " << hint;
    switch (hint) {
    // Keys go only while a sender exists, that is, during a preview.
    case desktop_preview_toolbar::HintBack:
        if (eventHelper)
            eventHelper->sendKey(desktop_eventhelper::KeyBack);
        break;
    case desktop_preview_toolbar::HintHome:
        if (eventHelper)
            eventHelper->sendKey(desktop_eventhelper::KeyHome);
        break;
    case desktop_preview_toolbar::HintClose:
        // Slides the toolbar out; the arrow comes back when the slide ends.
        hideToolBar();
        break;
    default:
        break;
    }
}

void desktop_preview::on_btn_close_clicked()
{
    close();
}

void desktop_preview::on_btn_mini_clicked()
{
    showMinimized();
}

bool desktop_preview::inTitleBar(const QMouseEvent *event) const
{
    // Full screen has no title band, so every press there is a touch.
    return !isFullScreen() && event->pos().y() < TitleBarHeight;
}

void desktop_preview::sendTouch(Touch touch, const QMouseEvent *event)
{
    if (!eventHelper)
        return;
    const int x = event->pos().x();
    // Window coordinates become label coordinates by removing the title band's height, which full
    // screen hides; x stays as it is.
    const int y = isFullScreen() ? event->pos().y() : event->pos().y() - TitleBarHeight;
    switch (touch) {
    case Touch::Down:
        eventHelper->touchDown(ui->imageLabel, x, y);
        break;
    case Touch::Move:
        eventHelper->touchMove(ui->imageLabel, x, y);
        break;
    case Touch::Up:
        eventHelper->touchUp(ui->imageLabel, x, y);
        break;
    }
}

void desktop_preview::mousePressEvent(QMouseEvent *event)
{
    if (inTitleBar(event)) {
        dragging = true;
        // The cursor's place within the window, kept so the window follows it without jumping.
        dragOffset = event->globalPos() - pos();
        event->accept();
    } else {
        // A drag whose release never came (the button let go outside any
        // window of ours) ends here, or this touch would move the window.
        dragging = false;
        sendTouch(Touch::Down, event);
    }
}

// The press decides what the gesture is, so a touch that wanders into the
// title band still ends on the receiver, and a window drag never sends one.
void desktop_preview::mouseReleaseEvent(QMouseEvent *event)
{
    if (dragging) {
        dragging = false;
        event->accept();
    } else {
        sendTouch(Touch::Up, event);
    }
}

void desktop_preview::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging) {
        move(event->globalPos() - dragOffset);
        event->accept();
    } else {
        sendTouch(Touch::Move, event);
    }
}

void desktop_preview::resizeEvent(QResizeEvent *event)
{
    // A resize parks the toolbar hidden and shows the arrow, whatever slide was under way, with
    // positions from the new size.
    updateResizeButton();
    QLOG_DEBUG() << "Resize event..." << event;
    updateToolbarPositions();
    toolbar->move(shownPos);
    toolbar->hide();
    arrowButton->move(arrowButtonPos(size()));
    arrowButton->show();
}

void desktop_preview::closeEvent(QCloseEvent *event)
{
    leaveFullScreen();
    stopPreview();
    // Ignored, so the widget is never really closed; stopPreview has hidden it.
    event->ignore();
}

bool desktop_preview::eventFilter(QObject *watched, QEvent *event)
{
    // Each label resize goes to a running loader; the event itself still reaches the label.
    if (watched == ui->imageLabel && event->type() == QEvent::Resize && imageLoader)
        imageLoader->setPictureSize(ui->imageLabel->size());
    return QWidget::eventFilter(watched, event);
}

// The title bar and the button follow the state here rather than on the
// resize that leaving full screen may or may not bring.
void desktop_preview::leaveFullScreen()
{
    fullScreen = false;
    showNormal();
    updateResizeButton();
}

void desktop_preview::updateResizeButton()
{
    // The button shows what a click leads to.
    btn_resize->move(resizeButtonPos(width(), fullScreen));
    btn_resize->setStyleSheet(QLatin1String(fullScreen ? NormalButtonStyle : FullscreenButtonStyle));
    ui->widget_preview_title->setVisible(!fullScreen);
    btn_resize->raise();
}

void desktop_preview::updateToolbarPositions()
{
    // Cached here and used by both slides and by resizeEvent.
    hiddenPos = toolbarHiddenPos(size(), toolbar->size());
    shownPos = toolbarShownPos(size(), toolbar->size());
}
