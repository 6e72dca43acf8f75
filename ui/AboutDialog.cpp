/*
 * Builds the frameless, draggable About dialog, shows the version text and scales its size and
 * fonts to the primary screen's larger side. Screens up to 960 pixels keep the form's own size;
 * larger ones scale it from a 1920-pixel reference.
 */
#include "AboutDialog.h"

#include "FontPixels.h"
#include "PrimaryScreen.h"
#include "WindowDrag.h"
#include "ui_AboutDialog.h"

namespace {
constexpr int UnscaledSideLimit = 960;
constexpr float ReferenceSide = 1920;
constexpr int BaseWidth = 600;
constexpr int BaseHeight = 404;
const char SoftwareVersion[] = "1.3.0.827";

} // namespace

// For example, side 2560 gives scale 1.333, size 800x538 and fonts of 26 and 24. Side 1280 gives
// scale 0.667, 400x269, 13 and 12. Side 960 or less stays at 1.0: 600x404, 20 and 18.
AboutDialog::Metrics AboutDialog::metricsFor(int screenSide)
{
    Metrics metrics;
    if (screenSide > UnscaledSideLimit)
        metrics.scale = screenSide / ReferenceSide;
    metrics.size = QSize(int(metrics.scale * BaseWidth), int(metrics.scale * BaseHeight));
    metrics.titleFontPixelSize = int(metrics.scale * 20);
    metrics.textFontPixelSize = int(metrics.scale * 18);
    return metrics;
}

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    WindowDrag::enable(this);
    showVersion();
    applyScale();
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::on_btn_OK_clicked()
{
    accept();
}

void AboutDialog::on_btn_close_clicked()
{
    reject();
}

void AboutDialog::showVersion()
{
    ui->label_sf_ver->setText(tr("sf_Version %1").arg(QLatin1String(SoftwareVersion)));
}

void AboutDialog::applyScale()
{
    // The fonts are set even when no resize happens, and then they take the scale-1 sizes.
    const int side = primaryScreenSide();
    const Metrics metrics = metricsFor(side);
    // Up to the limit the form keeps its own size.
    if (side > UnscaledSideLimit) {
        scale = metrics.scale;
        resize(metrics.size);
    }
    setFontPixels(ui->label_title, metrics.titleFontPixelSize);
    setFontPixels(ui->label_sf_ver, metrics.textFontPixelSize);
    setFontPixels(ui->btn_OK, metrics.textFontPixelSize);
}
