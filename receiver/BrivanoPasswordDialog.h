#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

#include <array>
#include <memory>

class PasswordCheckWorker;
class QLabel;

namespace Ui {
class BrivanoPasswordDialog;
}

// Asks for the receiver's 6-digit password and checks it with the receiver
// before a connection. The sixth digit submits at once; the connect button
// submits whatever has been typed. The dialog closes only on success or by
// its close button. The check runs on a worker thread: the dialog shows
// that it is checking, and a close during the check abandons it.
class BrivanoPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    // Status codes of SignalNotifyStatus.
    static constexpr int CheckStarted = 0;
    static constexpr int Accepted = 1;
    static constexpr int Refused = -1;
    static constexpr int DigitCount = 6;

    // Size and font pixel sizes for a screen whose larger side is S.
    struct Metrics
    {
        float scale = 1.0f;
        QSize size;
        int fontPixelSize = 0;
        int tipFontPixelSize = 0;
    };
    static Metrics metricsFor(int screenSide);

    explicit BrivanoPasswordDialog(QWidget *parent = nullptr);
    ~BrivanoPasswordDialog() override;

    // Runs the dialog modally for the receiver at ip, from a clean page,
    // centred over anchor (the screen without one); true once the receiver
    // accepted a password. False at once when the dialog is already showing.
    bool showDialog(const QString &ip, const QWidget *anchor = nullptr);
    void clearInput();
    void refreshPinDisplay();

signals:
    void SignalNotifyStatus(int status);

public slots:
    // Starts the exchange with the receiver for the digits submitted last;
    // its answer comes back to checkFinished.
    void doWork();
    void changeLayoutStatus(int status);

private slots:
    void on_btn_connect_clicked();
    void on_btn_close_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void submit();
    void applyScale();
    void checkFinished(quint64 number, bool accepted);
    // Stops the running check, if any; an answer still on its way is dropped.
    void abandonCheck();

    std::unique_ptr<Ui::BrivanoPasswordDialog> ui;
    QString password;
    QString ip;
    QString digits;
    std::array<QLabel *, DigitCount> digitBoxes{};
    std::unique_ptr<PasswordCheckWorker> check;
    // Numbers the checks, so that only the answer of the current one counts.
    quint64 checkNumber = 0;
};
