#pragma once

#include "AppWindowInfo.h"

#include <QWidget>

#include <memory>

class QPushButton;

namespace Ui {
class AppItem;
}

// One row of the application-window list: icon, title and the button the
// cast-content group receives.
class AppItem : public QWidget
{
    Q_OBJECT
public:
    AppItem(QWidget *parent, const AppWindowInfo &info);
    ~AppItem() override;

    QPushButton *selectButton() const;
    const AppWindowInfo &windowInfo() const { return info; }

private:
    void applyScale();

    std::unique_ptr<Ui::AppItem> ui;
    AppWindowInfo info;
};
