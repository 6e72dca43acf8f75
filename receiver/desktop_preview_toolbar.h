#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class desktop_preview_toolbar;
}

// The preview's slide-in side panel: each button stands for a hint that the
// preview window acts on.
class desktop_preview_toolbar : public QWidget
{
    Q_OBJECT

public:
    enum Hint { HintBack = 1, HintHome = 2, HintBoardPage = 4, HintClose = 8, HintMirror = 16 };

    explicit desktop_preview_toolbar(QWidget *parent = nullptr);
    ~desktop_preview_toolbar() override;

signals:
    void onMenuClicked(int hint);

public slots:
    void onClicked();

private:
    std::unique_ptr<Ui::desktop_preview_toolbar> ui;
};
