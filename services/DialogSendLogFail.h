#pragma once

#include <QDialog>
#include <QSize>

#include <memory>

namespace Ui {
class DialogSendLogFail;
}

// Offered when a feedback upload failed: show the form again, or open the
// folder that holds the log.
class DialogSendLogFail : public QDialog
{
    Q_OBJECT
public:
    struct Metrics
    {
        QSize size;
        int buttonPixels;
        int messagePixels;
    };
    // For a desktop (all screens together) desktopWidth pixels wide.
    static Metrics metricsFor(int desktopWidth);

    explicit DialogSendLogFail(QWidget *parent = nullptr);
    ~DialogSendLogFail() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void signal_retry();
    void signal_save_local();

private slots:
    void on_btn_retry_clicked();
    void on_btn_save_log_local_clicked();

private:
    std::unique_ptr<Ui::DialogSendLogFail> ui;
    float scale = 1.0f;
};
