#pragma once

#include "FeedbackUpload.h"

#include <QDialog>
#include <QNetworkReply>
#include <QSize>

#include <memory>

class DialogConfirm;
class DialogSendLogFail;

namespace Ui {
class DialogFreedBack;
}

// The feedback form: the user's description of a problem goes to the log
// service with the log file and a description of this PC. Made once and
// hidden between uses; its texts stay until an upload succeeds.
class DialogFreedBack : public QDialog
{
    Q_OBJECT
public:
    struct Metrics
    {
        QSize size;
        int titlePixels;
        int bodyPixels;
    };
    // For a primary screen screenWidth pixels wide.
    static Metrics metricsFor(int screenWidth);

    explicit DialogFreedBack(QWidget *parent = nullptr);
    ~DialogFreedBack() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_btn_send_log_clicked();
    void onReply(QNetworkReply *reply);
    void uploadError(QNetworkReply::NetworkError code);
    void on_btn_close_clicked();

private:
    FeedbackUpload::Texts texts() const;
    void clearTexts();
    static void waitProcessingEvents(int ms);

    QString firmwareVersion = QStringLiteral("null");
    QString mac = QStringLiteral("000000000000");
    std::unique_ptr<Ui::DialogFreedBack> ui;
    DialogSendLogFail *sendLogFailDialog = nullptr;
    DialogConfirm *confirmDialog = nullptr;
    float scale = 1.0f;
};
