#pragma once

#include <QDialog>
#include <QSize>

#include <memory>

namespace Ui {
class PreviewConfirmDialog;
}

// Asks whether to end the running cast so that the preview can start; its
// owner shows it modelessly and acts on btnOKClickedSingal.
class PreviewConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    // Scale, size and font pixel size for a screen whose larger side is S.
    struct Metrics
    {
        float scale = 1.0f;
        QSize size;
        int fontPixelSize = 0;
    };
    static Metrics metricsFor(int screenSide);

    explicit PreviewConfirmDialog(QWidget *parent = nullptr);
    ~PreviewConfirmDialog() override;

signals:
    void btnOKClickedSingal();

private slots:
    void on_btn_cancel_clicked();
    void on_btn_ok_clicked();

private:
    void applyScale();

    std::unique_ptr<Ui::PreviewConfirmDialog> ui;
    float scale = 1.0f;
};
