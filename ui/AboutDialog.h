#pragma once

#include <QDialog>
#include <QSize>

#include <memory>

namespace Ui {
class AboutDialog;
}

// The About box: product title, software version and an OK button. Its
// owner creates it once and shows it again on every request.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    // Size and font pixel sizes for a screen whose larger side is S.
    struct Metrics
    {
        float scale = 1.0f;
        QSize size;
        int titleFontPixelSize = 0;
        int textFontPixelSize = 0;
    };
    static Metrics metricsFor(int screenSide);

    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

private slots:
    void on_btn_OK_clicked();
    void on_btn_close_clicked();

private:
    void showVersion();
    void applyScale();

    std::unique_ptr<Ui::AboutDialog> ui;
    float scale = 1.0f;
};
