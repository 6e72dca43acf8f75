/*
 * Shows a fixed-size modal message with one confirm button, scaled from the primary screen's
 * width. The constructor builds the form, keeps the window on top, filters its own key presses and
 * then sizes it. showText sets the message and blocks in exec until the button accepts or the
 * window closes.
 */
#include "DialogConfirm.h"

#include "FontPixels.h"
#include "PrimaryScreen.h"
#include "ui_DialogConfirm.h"

#include <QKeyEvent>

namespace {
constexpr double BaseWidth = 300;
constexpr double WidthFraction = 0.156;
} // namespace

DialogConfirm::Metrics DialogConfirm::metricsFor(int screenWidth)
{
    const double wanted = screenWidth * WidthFraction;
    // Example: a 2560-pixel screen wants 399.36, giving width 399, scale 1.33, size 399 x 199 and
    // fonts 17 and 18. A 1920-pixel screen wants 299.52 and keeps 300 x 150 at scale 1.
    const int width = int(wanted > BaseWidth ? wanted : BaseWidth);
    Metrics metrics;
    metrics.scale = float(width / BaseWidth);
    metrics.size = QSize(width, int(width * 0.5));
    metrics.buttonFontPixelSize = int(metrics.scale * 13);
    metrics.messageFontPixelSize = int(metrics.scale * 14);
    return metrics;
}

DialogConfirm::DialogConfirm(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogConfirm)
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    installEventFilter(this);
    applyScale();
}

DialogConfirm::~DialogConfirm() = default;

void DialogConfirm::showText(QString text)
{
    ui->label_message->setText(text);
    exec();
}

bool DialogConfirm::eventFilter(QObject *watched, QEvent *event)
{
    // Swallowing Escape here keeps QDialog from rejecting; every other event passes on.
    if (watched == this && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        return true;
    return false;
}

void DialogConfirm::on_btn_confirm_clicked()
{
    accept();
}

void DialogConfirm::applyScale()
{
    const Metrics metrics = metricsFor(primaryScreenSize().width());
    scale = metrics.scale;
    setFixedSize(metrics.size);

    setFontPixels(ui->btn_confirm, metrics.buttonFontPixelSize);
    setFontPixels(ui->label_message, metrics.messageFontPixelSize);
    ui->label_message->setWordWrap(true);
}
