/*
 * The application-window panel: it forwards refreshes and index lookups to its AppListView and
 * scales its size and scroll bar width to the primary screen's larger side.
 */
#include "ApplistWidgetV2.h"

#include "AppListView.h"
#include "PrimaryScreen.h"
#include "WindowListScale.h"
#include "ui_ApplistWidgetV2.h"

#include <QScrollBar>

ApplistWidgetV2::ApplistWidgetV2(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::ApplistWidgetV2>())
{
    ui->setupUi(this);
    applyScale();
}

ApplistWidgetV2::~ApplistWidgetV2() = default;

void ApplistWidgetV2::refreshWindowList(QButtonGroup *group)
{
    ui->listWidget->refreshWindowList(group, 0);
}

void ApplistWidgetV2::refreshWindowList(QButtonGroup *group, bool useWindow, WindowHandle window)
{
    // With useWindow false, 0 is passed, so no row is checked or clicked.
    ui->listWidget->refreshWindowList(group, useWindow ? window : 0);
}

WindowHandle ApplistWidgetV2::windowForIndex(int index) const
{
    return ui->listWidget->windowForIndex(index);
}

void ApplistWidgetV2::applyScale()
{
    const int side = primaryScreenSide();
    // Above 960 pixels, the size scales from 366x294 at a 1920 side: 2560 gives 488x392.
    if (side > 960) {
        scale = float(side) / 1920;
        resize(int(scale * 366), int(scale * 294));
    }
    ui->listWidget->verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    // On the bar itself: a rule added to the list's sheet does not reach a
    // bar that is already polished.
    const int bar = WindowListScale::scrollBarWidth(side);
    // A width of 6 leaves the bar's own sheet untouched.
    if (bar != 6)
        ui->listWidget->verticalScrollBar()->setStyleSheet(
            QStringLiteral("QScrollBar:vertical{width:%1px;}\nQScrollBar::handle:vertical{width:%1px;}").arg(bar));
}
