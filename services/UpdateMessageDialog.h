#pragma once

#include <QByteArray>
#include <QDialog>
#include <QSize>
#include <QString>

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

    // Far more than any release note; a longer text is cut.
    static constexpr int MaxShownChars = 4000;
    // The service's decoded text as the dialog shows it: plain text with
    // its line breaks, cut at a character boundary after MaxShownChars with
    // an ellipsis. Never read as HTML: the text comes from the network, and
    // rich text would load the local files it names and lay out whatever
    // nesting it sends on the GUI thread.
    static QString shownText(const QString &decoded);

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
