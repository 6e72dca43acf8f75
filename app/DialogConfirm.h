#pragma once

#include <QDialog>
#include <QSize>

#include <memory>

namespace Ui {
class DialogConfirm;
}

// A one-button message dialog run modally; Escape cannot end it.
class DialogConfirm : public QDialog
{
    Q_OBJECT

public:
    // Size and font pixel sizes on a screen W pixels wide: a fraction of the
    // width, never below the form's 300 x 150.
    struct Metrics
    {
        QSize size;
        float scale = 1.0f;
        int buttonFontPixelSize = 0;
        int messageFontPixelSize = 0;
    };
    static Metrics metricsFor(int screenWidth);

    explicit DialogConfirm(QWidget *parent = nullptr);
    ~DialogConfirm() override;

    // Shows text and blocks until the button or the window's close button
    // ends the dialog.
    void showText(QString text);

    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_btn_confirm_clicked();

private:
    void applyScale();

    std::unique_ptr<Ui::DialogConfirm> ui;
    float scale = 1.0f;
};
