/*
 * Shows the feedback form and checks that all three texts are filled. It then logs them with a
 * description of this PC and posts them, with a snapshot of the log file, as a multipart form.
 * Only a reply body of exactly "true" confirms the upload and clears the texts. Anything else
 * shows the send-log-fail dialog, whose retry reopens this form and whose other choice opens the
 * data folder. Each upload gets its own network manager, which onReply removes together with its
 * reply.
 */
#include "DialogFreedBack.h"

#include "DataFolder.h"
#include "DialogConfirm.h"
#include "DialogSendLogFail.h"
#include "FeedbackSettings.h"
#include "FontPixels.h"
#include "PeerText.h"
#include "PlatformWindow.h"
#include "PrimaryScreen.h"
#include "QsLog.h"
#include "WindowDrag.h"
#include "ui_DialogFreedBack.h"

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

// How long waitProcessingEvents keeps events running after the entries are logged and before the
// log file is read for the upload.
constexpr int PauseBeforeUploadMs = 200;
// The service answers "true" or a short word: a longer answer is a failure
// and is not taken in whole.
constexpr qint64 MaxAnswerBytes = 4096;
// A service that stops exchanging data gives the user the retry.
constexpr int UploadIdleTimeoutMs = 30000;

QString logFilePath()
{
    return dataFolderPath() + QStringLiteral("/BrivanoClient.txt");
}

void openFolder(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

// The width is a quarter of the screen but never under 480, the height keeps the 480:655 ratio,
// and the fonts grow with width/480. For a 2560-wide screen this gives width 640, height 873,
// scale 1.333, a 24 px title and 21 px body text.
DialogFreedBack::Metrics DialogFreedBack::metricsFor(int screenWidth)
{
    const double quarter = screenWidth / 4.0;
    const int width = quarter > 480 ? int(quarter) : 480;
    const float scale = float(width) / 480;
    return {QSize(width, int(width * 655 / 480.0)), int(18 * scale), int(16 * scale)};
}

DialogFreedBack::DialogFreedBack(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::DialogFreedBack>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    WindowDrag::enable(this);

    const Metrics metrics = metricsFor(primaryScreenSize().width());
    scale = float(metrics.size.width()) / 480;
    setFixedSize(metrics.size);
    setFontPixels(ui->label_title, metrics.titlePixels);
    for (QWidget *widget : std::initializer_list<QWidget *>{
             ui->label_tip, ui->label_problem, ui->label_enterprise, ui->label_contact, ui->plainTextEdit_problem,
             ui->plainTextEdit_enterprise, ui->plainTextEdit_contact, ui->btn_send_log})
        setFontPixels(widget, metrics.bodyPixels);

    ui->plainTextEdit_contact->setPlaceholderText(tr("Please enter your email address or phone number"));
    installEventFilter(this);

    // Both are made without a parent, so each is a top-level window of its own; the destructor
    // deletes them.
    confirmDialog = new DialogConfirm(nullptr);
    sendLogFailDialog = new DialogSendLogFail(nullptr);
    // Retry only shows the form again, with its texts still in place, and the user sends it once
    // more.
    connect(sendLogFailDialog, &DialogSendLogFail::signal_retry, this, [this] {
        QLOG_DEBUG() << "Retry send log...";
        show();
        sendLogFailDialog->hide();
    });
    connect(sendLogFailDialog, &DialogSendLogFail::signal_save_local, this, [this] {
        QLOG_DEBUG() << "save local log...";
        sendLogFailDialog->hide();
        openFolder(dataFolderPath());
    });
    mac = PlatformWindow::getMacAddress();
}

DialogFreedBack::~DialogFreedBack()
{
    delete confirmDialog;
    delete sendLogFailDialog;
}

// Swallows Escape, which would otherwise reject the dialog, so the form closes only through its
// close button.
bool DialogFreedBack::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        return true;
    return QDialog::eventFilter(watched, event);
}

FeedbackUpload::Texts DialogFreedBack::texts() const
{
    return {ui->plainTextEdit_problem->toPlainText(), ui->plainTextEdit_enterprise->toPlainText(),
            ui->plainTextEdit_contact->toPlainText()};
}

void DialogFreedBack::clearTexts()
{
    ui->plainTextEdit_problem->clear();
    ui->plainTextEdit_enterprise->clear();
    ui->plainTextEdit_contact->clear();
}

// Runs a nested event loop for ms milliseconds, so input and other events are handled meanwhile.
// It returns only when the single-shot timer quits the loop.
void DialogFreedBack::waitProcessingEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void DialogFreedBack::on_btn_send_log_clicked()
{
    const FeedbackUpload::Texts entered = texts();
    QLOG_DEBUG() << entered.problem;
    QLOG_DEBUG() << entered.enterprise;
    QLOG_DEBUG() << entered.contact;
    // All three fields are required. If any is empty, the confirm dialog says so and nothing is
    // sent.
    if (entered.problem.isEmpty() || entered.enterprise.isEmpty() || entered.contact.isEmpty()) {
        confirmDialog->showText(tr("content must not empty"));
        return;
    }
    // systemFields must give at least eight fields in this order, since the log lines below index
    // them by position with at().
    const QList<QPair<QByteArray, QByteArray>> fields = FeedbackUpload::systemFields(entered);
    const char *const labels[] = {"cpu       :   ", "memory    :   ", "other     :   ", "mac       :   ",
                                  "ip        :   ", "user      :   ", "window    :   "};
    for (int i = 0; i < 7; ++i)
        QLOG_DEBUG() << labels[i] << QString::fromUtf8(fields.at(i).second);
    QLOG_DEBUG() << "dongle    :   " << firmwareVersion;
    QLOG_DEBUG() << "app       :   " << QString::fromUtf8(fields.at(7).second);
    QLOG_DEBUG() << "mac       :   " << mac;
    QLOG_DEBUG() << "problem   :   " << entered.problem;
    QLOG_DEBUG() << "enterprise:   " << entered.enterprise;
    QLOG_DEBUG() << "telephone :   " << entered.contact;

    waitProcessingEvents(PauseBeforeUploadMs);

    // The colons are stripped for the upload's file name. The member keeps the stripped form, so
    // later sends log it without colons too.
    mac.remove(QLatin1Char(':'));
    // Without its log the upload still carries the user's report.
    QHttpMultiPart *form = FeedbackUpload::build(FeedbackUpload::logSnapshot(logFilePath()),
                                                 FeedbackUpload::fileName(mac, QDate::currentDate()), fields);
    // Each send makes its own manager, so the manager() that onReply deletes belongs to this reply
    // alone. The form is reparented to the reply so that both go together.
    auto *manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &DialogFreedBack::onReply);
    QNetworkRequest request(FeedbackSettings::uploadUrl());
    request.setTransferTimeout(UploadIdleTimeoutMs);
    QNetworkReply *reply = manager->post(request, form);
    form->setParent(reply);
    // Aborting an answer longer than MaxAnswerBytes ends the reply with an error, which onReply
    // treats as a failure.
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        if (reply->bytesAvailable() > MaxAnswerBytes)
            reply->abort();
    });
    // The form hides at once, and onReply shows the outcome later.
    hide();
}

void DialogFreedBack::onReply(QNetworkReply *reply)
{
    QLOG_DEBUG() << "DialogFreedBack::onReply" << int(reply->error());
    // Deletion is deferred because this runs inside the manager's finished signal and the reply is
    // still read below.
    reply->deleteLater();
    reply->manager()->deleteLater();
    if (reply->error() == QNetworkReply::NoError) {
        const QByteArray body = reply->readAll();
        QLOG_DEBUG() << PeerText(body);
        // A network error, or any other body such as "false", falls through to the retry dialog.
        if (body == "true") {
            confirmDialog->showText(tr("upload success"));
            clearTexts();
            return;
        }
    }
    sendLogFailDialog->show();
}

void DialogFreedBack::uploadError(QNetworkReply::NetworkError code)
{
    Q_UNUSED(code)
    QLOG_DEBUG() << "upload log error....";
}

void DialogFreedBack::on_btn_close_clicked()
{
    reject();
}
