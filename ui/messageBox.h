#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class messageBox;
}

// A frameless message box with a title band and an OK button, centred on
// the primary screen; it deletes itself when closed. It grows to show its
// whole text.
class messageBox : public QDialog
{
    Q_OBJECT

public:
    // Fixed size and font pixel size on a screen of the given size.
    struct Metrics
    {
        int width = 0;
        int height = 0;
        int fontPixelSize = 0;
    };
    static Metrics metricsFor(const QSize &screen);

    explicit messageBox(QWidget *parent = nullptr);
    ~messageBox() override;

    void setText(QString text);

private:
    void centre();

    std::unique_ptr<Ui::messageBox> ui;
    Metrics metrics;
};
