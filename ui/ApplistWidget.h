#pragma once

#include "WindowHandle.h"

#include <QWidget>

#include <memory>

class QButtonGroup;

namespace Ui {
class ApplistWidget;
}

// The first form of the application-window panel; the application no
// longer creates it.
class ApplistWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ApplistWidget(QWidget *parent = nullptr);
    ~ApplistWidget() override;

    void refreshWindowList(QButtonGroup *group);
    void refreshWindowList(QButtonGroup *group, bool useWindow, WindowHandle window);
    WindowHandle windowForIndex(int index) const;

private:
    void applyScale();

    std::unique_ptr<Ui::ApplistWidget> ui;
    float scale = 1.0f;
};
