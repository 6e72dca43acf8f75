/*
 * Builds a frameless, always-on-top, translucent and draggable confirmation dialog, sizes its
 * window and fonts once from the primary screen, and maps OK to accept plus btnOKClickedSingal and
 * Cancel to reject.
 */
#include "PreviewConfirmDialog.h"

#include "FontPixels.h"
#include "PrimaryScreen.h"
#include "WindowDrag.h"
#include "ui_PreviewConfirmDialog.h"

namespace {
constexpr int UnscaledSideLimit = 960;
constexpr float ReferenceSide = 1920;
constexpr int BaseWidth = 600;
constexpr int BaseHeight = 315;
constexpr int BaseFontPixelSize = 22;

} // namespace

PreviewConfirmDialog::Metrics PreviewConfirmDialog::metricsFor(int screenSide)
{
    Metrics metrics;
    // Up to 960 the scale stays 1 (600 x 315, font 22); above that it grows with the side against
    // 1920, e.g. 2560 gives 1.333, 800 x 420 and a font of 29, truncated from 29.3.
    if (screenSide > UnscaledSideLimit)
        metrics.scale = screenSide / ReferenceSide;
    metrics.size = QSize(int(BaseWidth * metrics.scale), int(BaseHeight * metrics.scale));
    metrics.fontPixelSize = int(BaseFontPixelSize * metrics.scale);
    return metrics;
}

PreviewConfirmDialog::PreviewConfirmDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::PreviewConfirmDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    WindowDrag::enable(this);
    applyScale();
}

PreviewConfirmDialog::~PreviewConfirmDialog() = default;

void PreviewConfirmDialog::on_btn_cancel_clicked()
{
    reject();
}

void PreviewConfirmDialog::on_btn_ok_clicked()
{
    // accept() comes first, so the dialog is already hidden when the owner acts on the signal.
    accept();
    emit btnOKClickedSingal();
}

void PreviewConfirmDialog::applyScale()
{
    const Metrics metrics = metricsFor(primaryScreenSide());
    scale = metrics.scale;
    resize(metrics.size);
    setFontPixels(ui->label_tip, metrics.fontPixelSize);
    setFontPixels(ui->btn_ok, metrics.fontPixelSize);
    setFontPixels(ui->btn_cancel, metrics.fontPixelSize);
}
