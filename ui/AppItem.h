#pragma once

#include "AppWindowInfo.h"

#include <QWidget>

#include <memory>

class QMouseEvent;
class QPushButton;

namespace Ui {
class AppItem;
}

// One row of the application-window list: icon, title and the button the
// cast-content group receives. The whole row is the choice: a click anywhere
// on it clicks its button.
class AppItem : public QWidget
{
    Q_OBJECT
public:
    AppItem(QWidget *parent, const AppWindowInfo &info);
    ~AppItem() override;

    QPushButton *selectButton() const;
    // Shows the title whole, over as many lines as it takes, for a row whose
    // title is this program's own sentence rather than a window's.
    void showWholeTitle();
    const AppWindowInfo &windowInfo() const { return info; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyScale();

    std::unique_ptr<Ui::AppItem> ui;
    AppWindowInfo info;
};
