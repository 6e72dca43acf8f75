#pragma once

#include "WindowHandle.h"

#include <QWidget>

#include <memory>

class QButtonGroup;

namespace Ui {
class ApplistWidgetV2;
}

// The application-window panel the main window shows beside itself when
// the user picks a window to cast.
class ApplistWidgetV2 : public QWidget
{
    Q_OBJECT
public:
    explicit ApplistWidgetV2(QWidget *parent = nullptr);
    ~ApplistWidgetV2() override;

    void refreshWindowList(QButtonGroup *group);
    void refreshWindowList(QButtonGroup *group, bool useWindow, WindowHandle window);
    WindowHandle windowForIndex(int index) const;

private:
    void applyScale();

    std::unique_ptr<Ui::ApplistWidgetV2> ui;
    float scale = 1.0f;
};
