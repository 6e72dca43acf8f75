#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class QAbstractButton;

namespace Ui {
class UpdateProgressDialog;
}

// Shows the installer download and its check; Cancel ends the application.
class UpdateProgressDialog : public QDialog
{
    Q_OBJECT

public:
    // A quarter of the screen width, a third of that high.
    static QSize sizeForScreenWidth(int screenWidth);
    // "%L1 Bytes" below 1024, else KB, MB or GB with two decimals; each step
    // divides the truncated result of the one before.
    static QString formatByteSize(qint64 bytes);
    // read of total in whole percent, none while the total is unknown.
    static std::optional<int> percentOf(qint64 read, qint64 total);

    explicit UpdateProgressDialog(QWidget *parent = nullptr);
    ~UpdateProgressDialog() override;

public slots:
    void EventDownloadStart();
    void EventDownloadFinish(QString file);
    void EventDownloadProgress(qint64 read, qint64 total);
    void EventDownloadError();
    void EventCheckingFile();
    void EventCheckingFileFailed();
    void on_buttonBox_clicked(QAbstractButton *button);

private:
    std::unique_ptr<Ui::UpdateProgressDialog> ui;
};
