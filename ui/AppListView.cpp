/*
 * Lists the desktop's application windows as rows, each an AppItem set into a QListWidgetItem. The
 * windows list keeps the handles in row order, and row i's button joins the given group with id i,
 * so windowForIndex turns a clicked id back into its window. Each refresh clears both the list and
 * the handles together, so the two stay in step. When the desktop casts through a portal, there is
 * a single entry whose window is picked later.
 */
#include "AppListView.h"

#include "AppItem.h"
#include "DesktopAbilities.h"
#include "DesktopWindows.h"
#include "PrimaryScreen.h"
#include "ScaledPictures.h"
#include "WindowListScale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDebug>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QStyle>

AppListView::AppListView(QWidget *parent)
    : QListWidget(parent)
    , desktop(std::make_unique<DesktopWindows>())
    , rowSize(WindowListScale::rowSize(primaryScreenSide()))
    , pictures(std::make_unique<ScaledPictures>(WindowListScale::itemScale(primaryScreenSide())))
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
}

AppListView::~AppListView() = default;

// The portal entry never asks the desktop for an icon. A window without one, like the portal
// entry, gets the theme's executable icon, or the style's desktop icon when the theme lacks it.
QPixmap AppListView::iconOf(WindowHandle window, int side)
{
    const WindowIcon own = window == PortalPickedWindow ? WindowIcon() : desktop->icon(window, side);
    if (!own.isNull()) {
        // The QImage only wraps own's ARGB bytes, whose rows are width * 4 bytes long, so the
        // pixmap is made while own is still in scope.
        const QImage image(reinterpret_cast<const uchar *>(own.argb.constData()), own.width, own.height,
                           own.width * 4, QImage::Format_ARGB32);
        return QPixmap::fromImage(image);
    }
    const QIcon stock = QIcon::fromTheme(QStringLiteral("application-x-executable"),
                                         QApplication::style()->standardIcon(QStyle::SP_DesktopIcon));
    return stock.pixmap(side, side);
}

void AppListView::refreshWindowList(QButtonGroup *group, WindowHandle checkedWindow)
{
    clear();
    windows.clear();
    QWidget *owner = group ? qobject_cast<QWidget *>(group->parent()) : nullptr;
    // The group's parent window is excluded by its native id; with no group or no widget parent, 0
    // is passed.
    const WindowHandle own = owner ? WindowHandle(owner->window()->winId()) : 0;
    // A desktop that keeps other programs' windows to itself: the user picks
    // one in the desktop's own dialog when the cast starts.
    if (DesktopAbilities::castsThroughPortal()) {
        windows.append(PortalPickedWindow);
    } else {
        for (const WindowHandle window : desktop->applicationWindows(own))
            windows.append(window);
    }

    QPushButton *first = nullptr;
    bool checkedFound = false;
    for (int i = 0; i < windows.size(); ++i) {
        const WindowHandle window = windows.at(i);
        const QString title = window == PortalPickedWindow ? tr("Choose a window when casting starts")
                                                           : desktop->title(window, TitleCharacters);
        // The icon is requested at the rows' current icon side, so each refresh follows the
        // primary screen's side.
        const AppWindowInfo info{title, iconOf(window, WindowListScale::iconSide(primaryScreenSide())), window};
        auto *item = new QListWidgetItem;
        auto *row = new AppItem(this, info);
        pictures->apply(row);
        // The portal's entry is a sentence to read, not a title to elide: it
        // gets the room of two rows for its lines.
        if (window == PortalPickedWindow)
            row->showWholeTitle();
        item->setSizeHint(QSize(rowSize, window == PortalPickedWindow ? 2 * rowSize : rowSize));
        // Button ids equal row indexes, which windowForIndex relies on. Without a group, the rows'
        // buttons belong to no group.
        if (group)
            group->addButton(row->selectButton(), i);
        // The item is added before setItemWidget, because a widget can only be set on an item the
        // list already holds.
        insertItem(count(), item);
        setItemWidget(item, row);
        // A checkedWindow of 0 means no choice to keep: nothing is checked and nothing is clicked.
        // setChecked does not emit idClicked, so the owner's choice stays as it was.
        if (checkedWindow) {
            if (i == 0)
                first = row->selectButton();
            if (window == checkedWindow) {
                row->selectButton()->setChecked(true);
                checkedFound = true;
            }
        }
    }
    // The remembered window is gone, for example closed since the last refresh. Clicking the first
    // row emits idClicked, which makes it the new target.
    if (checkedWindow && !checkedFound && first) {
        scrollToTop();
        first->click();
    }
}

WindowHandle AppListView::windowForIndex(int index) const
{
    // An index of -1, or any id without a row, gives the desktop window.
    if (index >= 0 && index < windows.size())
        return windows.at(index);
    return desktopWindow();
}

void AppListView::DealItemSelect(WindowHandle window)
{
    Q_UNUSED(window)
    qDebug() << "DealItemSelect ";
}
