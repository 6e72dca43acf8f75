#pragma once

#include "WindowHandle.h"

#include <QList>
#include <QListWidget>

#include <memory>

class DesktopWindows;
class QButtonGroup;

// The desktop's application windows as rows of icon, title and a button in
// the main window's cast-content group, topmost window first.
class AppListView : public QListWidget
{
    Q_OBJECT
public:
    // The window's small icon size asked of its owner.
    static constexpr int SmallIconSide = 16;
    static constexpr int TitleCharacters = 31;

    explicit AppListView(QWidget *parent = nullptr);
    ~AppListView() override;

    // Rebuilds every row; the group's parent widget is never listed. A
    // checked window that is listed gets its row checked; one that is gone
    // makes the first row clicked.
    void refreshWindowList(QButtonGroup *group, WindowHandle checkedWindow);
    // The window of a row, or the desktop for an index without a row.
    WindowHandle windowForIndex(int index) const;

public slots:
    void DealItemSelect(WindowHandle window);

private:
    QPixmap iconOf(WindowHandle window);

    std::unique_ptr<DesktopWindows> desktop;
    QList<WindowHandle> windows;
    int rowSize;
};
