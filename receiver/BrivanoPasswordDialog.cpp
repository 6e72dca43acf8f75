#include "BrivanoPasswordDialog.h"

#include "DialogPlacement.h"
#include "FontPixels.h"
#include "PasswordCheckWorker.h"
#include "PrimaryScreen.h"
#include "WindowDrag.h"
#include "ui_BrivanoPasswordDialog.h"

#include <QKeyEvent>

namespace {
constexpr int UnscaledSideLimit = 960;
constexpr float ReferenceSide = 1920;
constexpr int BaseWidth = 600;
constexpr int BaseHeight = 404;
constexpr int PageEntry = 0;
constexpr int PageChecking = 1;
const char NeutralHintStyle[] = "color: #a0ffffff;";
const char ErrorHintStyle[] = "color: red;";

} // namespace

BrivanoPasswordDialog::Metrics BrivanoPasswordDialog::metricsFor(int screenSide)
{
    Metrics metrics;
    if (screenSide > UnscaledSideLimit)
        metrics.scale = screenSide / ReferenceSide;
    metrics.size = QSize(int(metrics.scale * BaseWidth), int(metrics.scale * BaseHeight));
    metrics.fontPixelSize = int(metrics.scale * 22);
    metrics.tipFontPixelSize = int(metrics.scale * 18);
    return metrics;
}

BrivanoPasswordDialog::BrivanoPasswordDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::BrivanoPasswordDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    WindowDrag::enable(this);
    digitBoxes = {ui->label_1, ui->label_2, ui->label_3, ui->label_4, ui->label_5, ui->label_6};
    applyScale();
    connect(this, SIGNAL(SignalNotifyStatus(int)), this, SLOT(changeLayoutStatus(int)));
}

// A check still running is stopped by its worker's destructor.
BrivanoPasswordDialog::~BrivanoPasswordDialog() = default;

void BrivanoPasswordDialog::applyScale()
{
    const int side = primaryScreenSide();
    const Metrics metrics = metricsFor(side);
    // Up to the limit the form keeps its own size.
    if (side > UnscaledSideLimit)
        resize(metrics.size);
    setFontPixels(ui->btn_connect, metrics.fontPixelSize);
    setFontPixels(ui->label_input_ps, metrics.fontPixelSize);
    for (QLabel *box : digitBoxes)
        setFontPixels(box, metrics.fontPixelSize);
    setFontPixels(ui->label_ps_tip, metrics.tipFontPixelSize);
    setFontPixels(ui->label_checking, metrics.tipFontPixelSize);
}

bool BrivanoPasswordDialog::showDialog(const QString &ip, const QWidget *anchor)
{
    if (isVisible())
        return false;
    clearInput();
    this->ip = ip;
    DialogPlacement::centreOver(this, anchor);
    // However the dialog ended (success, its close button, the application
    // quitting), no check outlives the showing.
    const bool accepted = exec() != 0;
    abandonCheck();
    return accepted;
}

void BrivanoPasswordDialog::clearInput()
{
    digits.clear();
    ui->stackedWidget->setCurrentIndex(PageEntry);
    ui->label_ps_tip->setStyleSheet(QLatin1String(NeutralHintStyle));
    ui->label_ps_tip->setText(QString());
    refreshPinDisplay();
}

void BrivanoPasswordDialog::refreshPinDisplay()
{
    for (QLabel *box : digitBoxes)
        box->setText(QString());
    for (int i = 0; i < digits.size() && i < DigitCount; ++i)
        digitBoxes[size_t(i)]->setText(digits.at(i));
    if (digits.size() == DigitCount)
        submit();
}

void BrivanoPasswordDialog::keyPressEvent(QKeyEvent *event)
{
    // Nothing is passed on to QDialog, so Escape and Enter do not end the
    // dialog; only the close button or a successful check does.
    event->ignore();
    if (ui->stackedWidget->currentIndex() != PageEntry)
        return;
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        event->accept();
        if (digits.size() < DigitCount) {
            digits.append(QChar('0' + (key - Qt::Key_0)));
            refreshPinDisplay();
        }
    } else if (key == Qt::Key_Backspace) {
        event->accept();
        digits.chop(1);
        refreshPinDisplay();
    }
}

void BrivanoPasswordDialog::on_btn_connect_clicked()
{
    submit();
}

void BrivanoPasswordDialog::on_btn_close_clicked()
{
    reject();
}

void BrivanoPasswordDialog::submit()
{
    emit SignalNotifyStatus(CheckStarted);
    password = digits;
    doWork();
}

void BrivanoPasswordDialog::doWork()
{
    abandonCheck();
    const quint64 number = checkNumber;
    check = std::make_unique<PasswordCheckWorker>(ip, password);
    connect(check.get(), &PasswordCheckWorker::checked, this,
            [this, number](bool accepted) { checkFinished(number, accepted); });
    check->start();
}

void BrivanoPasswordDialog::checkFinished(quint64 number, bool accepted)
{
    // The worker is left to the next check or the end of the showing: its
    // thread is ending now, and waiting for it here would hold the window.
    if (number != checkNumber || !check)
        return;
    ++checkNumber;
    emit SignalNotifyStatus(accepted ? Accepted : Refused);
}

void BrivanoPasswordDialog::abandonCheck()
{
    ++checkNumber;
    // The check waits in short steps that look at the stop, so this returns
    // within about a tenth of a second.
    check.reset();
}

void BrivanoPasswordDialog::changeLayoutStatus(int status)
{
    switch (status) {
    case CheckStarted:
        ui->stackedWidget->setCurrentIndex(PageChecking);
        break;
    case Accepted:
        ui->stackedWidget->setCurrentIndex(PageEntry);
        accept();
        break;
    case Refused:
        ui->stackedWidget->setCurrentIndex(PageEntry);
        ui->label_ps_tip->setStyleSheet(QLatin1String(ErrorHintStyle));
        ui->label_ps_tip->setText(tr("str_password_erro"));
        break;
    default:
        break;
    }
}
