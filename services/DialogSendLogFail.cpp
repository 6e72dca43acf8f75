/*
 * Sizes the upload-failure dialog from the width of the whole virtual desktop and swallows Escape.
 * Its two buttons become signal_retry and signal_save_local, which the feedback form acts on.
 */
#include "DialogSendLogFail.h"

#include "FontPixels.h"
#include "ui_DialogSendLogFail.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

// The width is 18% of the desktop but never under 350, and the height is 2/7 of the width. For a
// 3840-wide desktop this gives width 691, height 197, scale 1.974, 25 px buttons and a 29 px
// message.
DialogSendLogFail::Metrics DialogSendLogFail::metricsFor(int desktopWidth)
{
    const double wide = desktopWidth * 0.18;
    const int width = wide > 350 ? int(wide) : 350;
    const float scale = float(width) / 350;
    return {QSize(width, int(width * 2 / 7.0)), int(13 * scale), int(15 * scale)};
}

DialogSendLogFail::DialogSendLogFail(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::DialogSendLogFail>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    installEventFilter(this);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen the width is 0, which falls back to the 350 minimum.
    const Metrics metrics = metricsFor(screen ? screen->virtualGeometry().width() : 0);
    scale = float(metrics.size.width()) / 350;
    setFixedSize(metrics.size);
    setFontPixels(ui->btn_retry, metrics.buttonPixels);
    setFontPixels(ui->btn_save_log_local, metrics.buttonPixels);
    setFontPixels(ui->label_message, metrics.messagePixels);
    ui->label_message->setWordWrap(true);
}

DialogSendLogFail::~DialogSendLogFail() = default;

bool DialogSendLogFail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        return true;
    return QDialog::eventFilter(watched, event);
}

void DialogSendLogFail::on_btn_retry_clicked()
{
    emit signal_retry();
}

void DialogSendLogFail::on_btn_save_log_local_clicked()
{
    emit signal_save_local();
}
