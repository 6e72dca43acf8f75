/*
 * Shows a frameless, always-on-top dialog that follows one installer download. EventDownloadStart
 * resets and shows it, and EventDownloadProgress rewrites the label with byte counts and moves the
 * bar once the total is known. The error and check slots only replace the label text. The static
 * helpers formatByteSize and percentOf do the arithmetic and need no window. Any button in the
 * button box requests an application exit.
 */
#include "UpdateProgressDialog.h"

#include "ApplicationExit.h"
#include "LogPrintf.h"
#include "WindowDrag.h"
#include "ui_UpdateProgressDialog.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include <limits>

QSize UpdateProgressDialog::sizeForScreenWidth(int screenWidth)
{
    const int width = screenWidth / 4;
    // A 1920-pixel screen gives 480 by 160.
    return QSize(width, width / 3);
}

QString UpdateProgressDialog::formatByteSize(qint64 bytes)
{
    qint64 value = bytes;
    double size = double(bytes);
    int unit = 0;
    // unit < 3 caps the scale at GB, so a terabyte still reads in GB. For example, 1536 gives size
    // 1.5 and value 1 after the first step; 1 / 1024 is 0, so the result is "1.50 KB". 1023 never
    // enters the loop and stays in Bytes.
    while (unit < 3 && value / 1024 > 0) {
        size = value / 1024.0;
        value = qint64(size);
        ++unit;
    }
    switch (unit) {
    case 0:
        return tr("%L1 Bytes").arg(value);
    case 1:
        return tr("%L1 KB").arg(size, 0, 'f', 2);
    case 2:
        return tr("%L1 MB").arg(size, 0, 'f', 2);
    default:
        return tr("%L1 GB").arg(size, 0, 'f', 2);
    }
}

std::optional<int> UpdateProgressDialog::percentOf(qint64 read, qint64 total)
{
    if (total <= 0)
        return std::nullopt;
    // read is clamped into [0, total], so more bytes than announced stop the bar at 100 and a
    // negative count stops it at 0. For example, 512 of 2048 gives 25.
    const qint64 done = qBound<qint64>(0, read, total);
    // Without the product overflowing for totals no server should announce.
    if (total <= std::numeric_limits<qint64>::max() / 100)
        return int(done * 100 / total);
    // For totals above max / 100 the total is divided first, which drops up to 99 of its units but
    // cannot overflow.
    return int(done / (total / 100));
}

UpdateProgressDialog::UpdateProgressDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::UpdateProgressDialog)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint);
    ui->setupUi(this);
    WindowDrag::enable(this);
    // The sizes come from the installer's host: never read as rich text.
    ui->progressLable->setTextFormat(Qt::PlainText);
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(sizeForScreenWidth(screen->geometry().width()));
}

UpdateProgressDialog::~UpdateProgressDialog() = default;

void UpdateProgressDialog::EventDownloadStart()
{
    logPrintf("UpdateProgressDialog show");
    ui->progressLable->setText(tr("Updating"));
    ui->progressBar->setValue(0);
    // show() comes after the reset, so the dialog never appears with the bar of an earlier
    // download.
    show();
}

// Only logs: the dialog stays visible, and its label keeps the last text it was given.
void UpdateProgressDialog::EventDownloadFinish(QString)
{
    logPrintf("UpdateProgressDialog EventDownloadFinish");
}

void UpdateProgressDialog::EventDownloadProgress(qint64 read, qint64 total)
{
    ui->progressLable->setText(tr("Updating") + QLatin1Char('(') + formatByteSize(read) + QLatin1Char('/')
                               + formatByteSize(total) + QLatin1Char(')'));
    // While the total is unknown (0 or negative), only the label changes and the bar keeps its
    // last value.
    if (const std::optional<int> percent = percentOf(read, total))
        ui->progressBar->setValue(*percent);
}

void UpdateProgressDialog::EventDownloadError()
{
    ui->progressLable->setText(tr("DownloadError"));
}

void UpdateProgressDialog::EventCheckingFile()
{
    ui->progressLable->setText(tr("CheckingFile"));
}

void UpdateProgressDialog::EventCheckingFileFailed()
{
    ui->progressLable->setText(tr("CheckingFileFailed"));
}

void UpdateProgressDialog::on_buttonBox_clicked(QAbstractButton *)
{
    logPrintf("UpdateProgressDialog closeEvent");
    // Whichever button of the box was clicked, the application is asked to exit with code 0.
    ApplicationExit::request(0);
}
