// The application-window list on a private X server, with the test playing
// the window manager: which windows get a row, in what order, with what
// title and icon, and how a checked window is kept or replaced.
#include "AppItem.h"
#include "AppListView.h"
#include "ApplistWidgetV2.h"
#include "DesktopWindows.h"
#include "StartupSteps.h"
#include "WindowListScale.h"
#include "XWindowFixture.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds a window icon in the layout pickIcon reads: width, then height, then side × side ARGB
// pixels. For side 16 that is 2 + 256 = 258 values.
QVector<quint32> solidIcon(int side, quint32 argb)
{
    QVector<quint32> icon{quint32(side), quint32(side)};
    // fill with a size resizes the vector and overwrites every entry, header included, which is
    // why the next line writes width and height back.
    icon.fill(argb, 2 + side * side);
    icon[0] = icon[1] = quint32(side);
    return icon;
}

QList<WindowHandle> listed(const AppListView &list)
{
    QList<WindowHandle> out;
    for (int i = 0; i < list.count(); ++i)
        out.append(list.windowForIndex(i));
    return out;
}

// Null when the row's widget is not an AppItem.
AppItem *row(AppListView &list, int i)
{
    return qobject_cast<AppItem *>(list.itemWidget(list.item(i)));
}

} // namespace

class TestWindowList : public QObject
{
    Q_OBJECT

    XWindowFixture x;
    // The test's own top-level window. Its X window is put in the stacking order so the tests can
    // show the program leaves itself out. Each test's button group is parented to it.
    QWidget mainWindow;
    xcb_window_t editor = 0;
    xcb_window_t browser = 0;
    xcb_window_t minimised = 0;
    QVector<xcb_window_t> stacking;

private slots:
    void initTestCase()
    {
        QVERIFY(x.isValid());
        applyStyle(QStringLiteral("blue"));
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        const xcb_window_t own = xcb_window_t(mainWindow.winId());

        using W = XWindowFixture::Window;
        auto window = [](const char *title, const char *wmClass, const char *type = "") {
            W w;
            w.title = title;
            w.wmClass = wmClass;
            w.type = type;
            return w;
        };
        W wanted = window("Editor", "editor");
        wanted.icon = solidIcon(16, 0xffff0000);
        editor = x.create(wanted);
        browser = x.create(window("Browser", "browser", "_NET_WM_WINDOW_TYPE_NORMAL"));
        wanted = window("Minimised", "mail");
        // Unmapped but iconic, this window still gets a row. The withdrawn window is unmapped and
        // not iconic, and gets none.
        wanted.mapped = false;
        wanted.iconic = true;
        minimised = x.create(wanted);
        W dialog = window("Editor dialog", "editor", "_NET_WM_WINDOW_TYPE_DIALOG");
        dialog.transientFor = editor;
        W withdrawn = window("Withdrawn", "app");
        withdrawn.mapped = false;
        W popup = window("Popup", "app");
        popup.overrideRedirect = true;
        W pager = window("Pager", "app");
        pager.skipTaskbar = true;
        // None of these may get a row: a transient dialog, a dock, a desktop, a utility, a
        // notification, a withdrawn window, an override-redirect popup, a window of class Progman,
        // and one that skips the taskbar.
        const QVector<xcb_window_t> hidden{
            x.create(dialog),
            x.create(window("Panel", "panel", "_NET_WM_WINDOW_TYPE_DOCK")),
            x.create(window("Desktop", "desktop", "_NET_WM_WINDOW_TYPE_DESKTOP")),
            x.create(window("Palette", "editor", "_NET_WM_WINDOW_TYPE_UTILITY")),
            x.create(window("Notice", "notify", "_NET_WM_WINDOW_TYPE_NOTIFICATION")),
            x.create(withdrawn),
            x.create(popup),
            x.create(window("Shell", "Progman")),
            x.create(pager),
        };
        stacking = {editor};
        stacking += hidden;
        // The last entry is topmost. Reading down from it gives editor, browser, own (left out)
        // and minimised, and editor appears once in the list although it is stacked twice. That
        // yields the order onlyApplicationWindowsTopmostFirst expects.
        stacking += {minimised, own, browser, editor};
        x.publishStacking(stacking);
    }

    void onlyApplicationWindowsTopmostFirst()
    {
        QButtonGroup group(&mainWindow);
        AppListView list;
        list.refreshWindowList(&group, 0);
        QCOMPARE(listed(list), (QList<WindowHandle>{editor, browser, minimised}));
        QCOMPARE(group.buttons().size(), 3);
        // Each button's id in the group is its row index.
        QCOMPARE(group.id(row(list, 2)->selectButton()), 2);
        QCOMPARE(row(list, 1)->windowInfo().title, QStringLiteral("Browser"));
        QCOMPARE(list.item(0)->sizeHint(), QSize(58, 58));
        for (QAbstractButton *button : group.buttons())
            QVERIFY(!button->isChecked());
        // An index without a row stands for the whole desktop.
        QCOMPARE(list.windowForIndex(-1), desktopWindow());
        // Index 3 is one past the last of the three rows.
        QCOMPARE(list.windowForIndex(3), desktopWindow());
    }

    void iconsAreTheWindowsOwnOrTheStockOne()
    {
        QButtonGroup group(&mainWindow);
        AppListView list;
        list.refreshWindowList(&group, 0);
        const QImage own = row(list, 0)->windowInfo().icon.toImage();
        // The window's own 16 × 16 icon is kept at its size. browser has no icon of its own, yet
        // still gets a stock one that is not null.
        QCOMPARE(own.size(), QSize(16, 16));
        QCOMPARE(own.pixel(8, 8), 0xffff0000u);
        QVERIFY(!row(list, 1)->windowInfo().icon.isNull());
        const QPixmap shown = row(list, 0)->findChild<QLabel *>(QStringLiteral("label_icon"))->pixmap(Qt::ReturnByValue);
        // 25 is the icon side that the scale table gives at 960 and 1920.
        QCOMPARE(shown.size(), QSize(25, 25));
    }

    void longTitlesAreCutThenElided()
    {
        XWindowFixture::Window wanted;
        wanted.title = QByteArray(40, 'W');
        const xcb_window_t wide = x.create(wanted);
        x.publishStacking({wide});
        QButtonGroup group(&mainWindow);
        AppListView list;
        list.refreshWindowList(&group, 0);
        // The stored title is cut from 40 characters to 31. The label then elides it further, with
        // a trailing ellipsis, to fit 200 px at 22 px type.
        QCOMPARE(row(list, 0)->windowInfo().title, QString(31, QLatin1Char('W')));
        const QLabel *name = row(list, 0)->findChild<QLabel *>(QStringLiteral("label_name"));
        QVERIFY(name->text().endsWith(QChar(0x2026)));
        QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) <= 200);
        QCOMPARE(name->font().pixelSize(), 22);
        // Restores the shared stacking order that the later tests rely on.
        x.destroy(wide);
        x.publishStacking(stacking);
    }

    void checkedWindowIsKeptOrReplacedByTheFirst()
    {
        QButtonGroup group(&mainWindow);
        QSignalSpy clicks(&group, &QButtonGroup::idClicked);
        AppListView list;
        // A window preset as checked is checked without emitting idClicked.
        list.refreshWindowList(&group, browser);
        QVERIFY(row(list, 1)->selectButton()->isChecked());
        QCOMPARE(clicks.size(), 0);

        // A window created and then destroyed gives a handle that is no longer listed. Refreshing
        // with it checks row 0 and emits idClicked with id 0, so a replacement is announced while
        // keeping a window is not.
        const xcb_window_t gone = x.create(XWindowFixture::Window());
        x.destroy(gone);
        list.refreshWindowList(&group, gone);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().first().toInt(), 0);
        QVERIFY(row(list, 0)->selectButton()->isChecked());
    }

    // The row is the choice: a left click on its name, its icon or between
    // them clicks its radio, as a click on the radio itself does.
    void aClickAnywhereOnTheRowChoosesIt()
    {
        QButtonGroup group(&mainWindow);
        QSignalSpy clicks(&group, &QButtonGroup::idClicked);
        AppListView list;
        // The list must be shown and exposed for the mouse events to reach its rows.
        list.resize(300, 240);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.refreshWindowList(&group, 0);
        QCoreApplication::processEvents();
        AppItem *second = row(list, 1);
        auto *name = second->findChild<QLabel *>(QStringLiteral("label_name"));
        auto *icon = second->findChild<QLabel *>(QStringLiteral("label_icon"));
        QCOMPARE(name->text(), QStringLiteral("Browser"));

        QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
        QCOMPARE(clicks.size(), 1);
        // takeFirst empties the spy, so each later check again expects exactly one click.
        QCOMPARE(clicks.takeFirst().first().toInt(), 1);
        QVERIFY(second->selectButton()->isChecked());
        QCOMPARE(list.windowForIndex(1), WindowHandle(browser));

        QTest::mouseClick(row(list, 0)->findChild<QLabel *>(QStringLiteral("label_icon")), Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.takeFirst().first().toInt(), 0);
        // The group is exclusive, so choosing row 0 unchecks the second row.
        QVERIFY(!second->selectButton()->isChecked());
        // Clicks 2 px right of the icon's right edge, halfway down the row, in the gap between
        // icon and name.
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(icon->geometry().right() + 2, second->height() / 2));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.takeFirst().first().toInt(), 1);

        // Neither another button nor a press that leaves the row chooses.
        QTest::mouseClick(row(list, 2), Qt::RightButton);
        QTest::mousePress(row(list, 2), Qt::LeftButton);
        QTest::mouseRelease(row(list, 2), Qt::LeftButton, {}, QPoint(-5, -5));
        QCOMPARE(clicks.size(), 0);
        QVERIFY(second->selectButton()->isChecked());
        QCOMPARE(second->selectButton()->size(), QSize(17, 17));
    }

    void panelScalesWithTheScreen()
    {
        ApplistWidgetV2 panel;
        QCOMPARE(panel.size(), QSize(366, 294));
        QButtonGroup group(&mainWindow);
        panel.refreshWindowList(&group, true, minimised);
        QCOMPARE(panel.windowForIndex(2), WindowHandle(minimised));
    }

    void scale_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QList<int>>("sizes"); // row, icon, font, elision, radio
        // The rows pin the ratios. 2560 expects 4/3 of the 1920 sizes with fractions dropped (200
        // × 4/3 = 266.7 → 266, 17 × 4/3 = 22.7 → 22). 3840 expects twice the 1920 sizes, 961
        // expects half (25 / 2 = 12.5 → 12), and 960 expects the 1920 sizes again.
        QTest::newRow("960") << 960 << QList<int>{58, 25, 22, 200, 17};
        QTest::newRow("961") << 961 << QList<int>{29, 12, 11, 100, 8};
        QTest::newRow("1920") << 1920 << QList<int>{58, 25, 22, 200, 17};
        QTest::newRow("2560") << 2560 << QList<int>{77, 33, 29, 266, 22};
        QTest::newRow("3840") << 3840 << QList<int>{116, 50, 44, 400, 34};
    }

    void scale()
    {
        QFETCH(int, side);
        QTEST((QList<int>{WindowListScale::rowSize(side), WindowListScale::iconSide(side),
                          WindowListScale::fontPixels(side), WindowListScale::elideWidth(side),
                          WindowListScale::radioSide(side)}),
              "sizes");
    }

    void iconPicking_data()
    {
        QTest::addColumn<QVector<quint32>>("data");
        QTest::addColumn<int>("side");
        QTest::addColumn<QSize>("picked");
        // Three complete sets of sides 16, 32 and 48 placed back to back.
        const QVector<quint32> both = solidIcon(16, 1) + solidIcon(32, 2) + solidIcon(48, 3);
        QTest::newRow("exact") << both << 16 << QSize(16, 16);
        QTest::newRow("next larger") << both << 24 << QSize(32, 32);
        QTest::newRow("largest when all are smaller") << both << 64 << QSize(48, 48);
        QTest::newRow("smallest at least as large") << both << 1 << QSize(16, 16);
        QVector<quint32> cut = solidIcon(16, 1) + solidIcon(32, 2);
        // Dropping the last pixel leaves the 32 set incomplete, so 16 is picked even when 32 is
        // asked for.
        cut.resize(cut.size() - 1);
        QTest::newRow("a set cut short is skipped") << cut << 32 << QSize(16, 16);
        // 0xffffffff × 0xffffffff pixels cannot be held, so no icon is returned.
        QTest::newRow("sizes that overflow") << QVector<quint32>{0xffffffffu, 0xffffffffu, 1, 2, 3} << 16 << QSize();
        // A leading set of width 0 yields no icon at all, even with a valid 16 set after it.
        QTest::newRow("zero width") << QVector<quint32>{0, 4} + solidIcon(16, 1) << 16 << QSize();
        QTest::newRow("empty") << QVector<quint32>{} << 16 << QSize();
    }

    void iconPicking()
    {
        QFETCH(QVector<quint32>, data);
        QFETCH(int, side);
        const WindowIcon icon = DesktopWindows::pickIcon(data.constData(), size_t(data.size()), side);
        QTEST(icon.isNull() ? QSize() : QSize(icon.width, icon.height), "picked");
        // A picked icon carries exactly width × height pixels.
        if (!icon.isNull())
            QCOMPARE(icon.argb.size(), icon.width * icon.height);
    }
};

// Runs the slots in declaration order after initTestCase has built and published the windows.
QTEST_MAIN(TestWindowList)
#include "tst_windowlist.moc"
