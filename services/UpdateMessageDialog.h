#pragma once

#include <QByteArray>
#include <QDialog>
#include <QSize>

#include <memory>

namespace Ui {
class UpdateMessageDialog;
}

// Offers a newer version with the service's text: Upgrade starts the
// download, Cancel goes back to the main window, the title bar's close
// button ends the application.
class UpdateMessageDialog : public QDialog
{
    Q_OBJECT

public:
    // A quarter of the screen width, three quarters of that high.
    static QSize sizeForScreenWidth(int screenWidth);

    explicit UpdateMessageDialog(QWidget *parent = nullptr);
    ~UpdateMessageDialog() override;

    // Cancel ends the application instead of returning to the main window.
    bool exitOnCancel = false;

signals:
    void EventdownLoadVersion();
    void EventCancel();
    void EventIgnore();

public slots:
    void on_BtnOk_clicked();
    void on_BtnCancel_clicked();
    // Shows the offer of an update reply unless it is the skipped version.
    void Slot_EventNewVersion(QByteArray data);
    void on_BtnIgnore_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::UpdateMessageDialog> ui;
    int versionCode = 0;
};
