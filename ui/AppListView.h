#pragma once

#include "WindowHandle.h"

#include <QList>
#include <QListWidget>

#include <memory>

class DesktopWindows;
class ScaledPictures;
class QButtonGroup;

// The desktop's application windows as rows of icon, title and a button in
// the main window's cast-content group, topmost window first.
class AppListView : public QListWidget
{
    Q_OBJECT
public:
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
    // Asked at the size its row shows it, so that a large screen gets the
    // owner's large picture rather than an enlarged small one.
    QPixmap iconOf(WindowHandle window, int side);

    std::unique_ptr<DesktopWindows> desktop;
    QList<WindowHandle> windows;
    int rowSize;
    // The rows' radios at the rows' scale.
    std::unique_ptr<ScaledPictures> pictures;
};
