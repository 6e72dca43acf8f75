/*
 * A list panel that forwards refreshes and index lookups to its AppListView, sized to the primary
 * screen.
 */
#include "ApplistWidget.h"

#include "AppListView.h"
#include "PrimaryScreen.h"
#include "ui_ApplistWidget.h"

#include <QScrollBar>

ApplistWidget::ApplistWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ApplistWidget>())
{
    ui->setupUi(this);
    applyScale();
}

ApplistWidget::~ApplistWidget() = default;

void ApplistWidget::refreshWindowList(QButtonGroup *group)
{
    // Window 0 asks for nothing to be checked or clicked.
    ui->listWidget->refreshWindowList(group, 0);
}

void ApplistWidget::refreshWindowList(QButtonGroup *group, bool useWindow, WindowHandle window)
{
    // With useWindow false, the window is ignored and nothing is checked or clicked.
    ui->listWidget->refreshWindowList(group, useWindow ? window : 0);
}

WindowHandle ApplistWidget::windowForIndex(int index) const
{
    return ui->listWidget->windowForIndex(index);
}

void ApplistWidget::applyScale()
{
    const int side = primaryScreenSide();
    // Above 960 pixels, the size scales from 500x186 at a 1920 side: 2560 gives 666x248.
    if (side > 960) {
        scale = float(side) / 1920;
        resize(int(scale * 500), int(scale * 186));
    }
    ui->listWidget->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
}
