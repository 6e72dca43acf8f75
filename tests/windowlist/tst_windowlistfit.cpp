// The application-window panel at the screen size it runs on (1920 x 1080,
// 1366 x 768, 3840 x 2160): three windows, one with a title longer than its
// row, fit without a scroll bar, and every row's icon and radio stand in one
// column whatever the length of its title. The radio, the scroll bar and the
// icons grow with the screen: their 1920 sizes times its scale.
#include "AppItem.h"
#include "AppListView.h"
#include "ApplistWidgetV2.h"
#include "DisplaySession.h"
#include "DrawnRegion.h"
#include "PrimaryScreen.h"
#include "WindowListScale.h"
#include "StartupSteps.h"
#include "XWindowFixture.h"

#include <QButtonGroup>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTranslator>
#include <QtTest>

#include <algorithm>

namespace {
// The size of the opaque part of a picture drawn into a square of the side.
QSize opaqueSize(const QString &resource, int side)
{
    const QImage picture = QImage(resource).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return DrawnRegion::ofImage(picture, 128).boundingRect().size();
}

// The size of what the widget itself draws over its parent, its own
// background left out.
QSize drawnSize(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return DrawnRegion::ofImage(image, 128).boundingRect().size();
}

// Columns that differ from the one on their left: an icon enlarged pixel by
// pixel from 16 has at most 16, in blocks.
int changingColumns(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int changing = 0;
    for (int x = 1; x < argb.width(); ++x) {
        for (int y = 0; y < argb.height(); ++y) {
            if (argb.pixel(x, y) != argb.pixel(x - 1, y)) {
                ++changing;
                break;
            }
        }
    }
    return changing;
}
} // namespace

class TestWindowListFit : public QObject
{
    Q_OBJECT

    XWindowFixture x;
    QWidget mainWindow;

    // Fills the panel from the desktop's windows, shows it and lets it lay
    // out; its list, null if it has none.
    static AppListView *shownList(ApplistWidgetV2 &panel, QButtonGroup &group)
    {
        panel.refreshWindowList(&group);
        panel.show();
        if (!QTest::qWaitForWindowExposed(&panel))
            return nullptr;
        QCoreApplication::processEvents();
        return panel.findChild<AppListView *>();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(x.isValid());
        applyStyle(QStringLiteral("blue"));
        applyApplicationFont();
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        QVector<xcb_window_t> stacking;
        for (const char *title : {"Terminal", "Text Editor", "Web Browser - the project's help pages"}) {
            XWindowFixture::Window w;
            w.title = title;
            stacking << x.create(w);
        }
        x.publishStacking(stacking);
    }

    void threeRowsFitInOneColumn()
    {
        if (displaySession() == DisplaySession::Wayland)
            QSKIP("a Wayland session lists no windows");
        ApplistWidgetV2 panel;
        QButtonGroup group(&mainWindow);
        auto *list = shownList(panel, group);
        QVERIFY(list);
        QCOMPARE(list->count(), 3);
        QVERIFY2(!list->verticalScrollBar()->isVisible(),
                 qPrintable(QStringLiteral("viewport %1 px high").arg(list->viewport()->height())));
        QList<int> icons, radios;
        for (int i = 0; i < list->count(); ++i) {
            auto *row = qobject_cast<AppItem *>(list->itemWidget(list->item(i)));
            QVERIFY(row);
            icons << row->findChild<QLabel *>(QStringLiteral("label_icon"))->mapTo(list, QPoint(0, 0)).x();
            radios << row->selectButton()->mapTo(list, QPoint(0, 0)).x();
            const QRect radio(row->selectButton()->mapTo(list->viewport(), QPoint(0, 0)), row->selectButton()->size());
            QVERIFY2(list->viewport()->rect().contains(radio), qPrintable(row->windowInfo().title));
        }
        QCOMPARE(icons, (QList<int>{icons.first(), icons.first(), icons.first()}));
        QCOMPARE(radios, (QList<int>{radios.first(), radios.first(), radios.first()}));
    }

    // At 3840 x 2160 twice the 1920 sizes, at 1920 and 1366 the 1920 ones.
    void picturesFollowTheScreen()
    {
        if (displaySession() == DisplaySession::Wayland)
            QSKIP("a Wayland session lists no windows");
        ApplistWidgetV2 panel;
        QButtonGroup group(&mainWindow);
        auto *list = shownList(panel, group);
        QVERIFY(list && list->count() > 0);
        const int side = primaryScreenSide();
        const float scale = WindowListScale::itemScale(side);
        auto *row = qobject_cast<AppItem *>(list->itemWidget(list->item(0)));
        QVERIFY(row);

        const QSize radioWanted = opaqueSize(QStringLiteral(":/res/res/ic_radio_btn_none.png"), qRound(17 * scale));
        const QSize radio = drawnSize(row->selectButton());
        QVERIFY2(qAbs(radio.width() - radioWanted.width()) <= 1 && qAbs(radio.height() - radioWanted.height()) <= 1,
                 qPrintable(QStringLiteral("radio drawn %1x%2, wanted %3x%4").arg(radio.width()).arg(radio.height())
                                .arg(radioWanted.width()).arg(radioWanted.height())));

        QVERIFY(qAbs(list->verticalScrollBar()->sizeHint().width() - qRound(6 * std::max(1.0f, scale))) <= 1);

        // The fixture's windows have no icon of their own: the generic one,
        // asked at the shown size rather than enlarged from a small one.
        const QPixmap icon = row->findChild<QLabel *>(QStringLiteral("label_icon"))->pixmap(Qt::ReturnByValue);
        const int iconSide = WindowListScale::iconSide(side);
        QCOMPARE(icon.size() * icon.devicePixelRatio(), QSize(iconSide, iconSide));
        // Blocks show where it is enlarged more than twice.
        if (iconSide > 2 * 16)
            QVERIFY2(changingColumns(icon.toImage()) > 16,
                 qPrintable(QStringLiteral("%1 of %2 columns change").arg(changingColumns(icon.toImage())).arg(iconSide)));
    }

    // A Wayland session's single entry is the program's own sentence: all of
    // it shows, within the panel.
    void waylandEntryShowsWhole()
    {
        if (displaySession() != DisplaySession::Wayland)
            QSKIP("an X11 session lists its windows");
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/res/res/en.qm")));
        QCoreApplication::installTranslator(&english);
        ApplistWidgetV2 panel;
        QButtonGroup group(&mainWindow);
        auto *list = shownList(panel, group);
        QVERIFY(list);
        QCOMPARE(list->count(), 1);
        auto *row = qobject_cast<AppItem *>(list->itemWidget(list->item(0)));
        QVERIFY(row);
        const QLabel *shown = nullptr;
        for (const QLabel *label : row->findChildren<QLabel *>())
            if (label->isVisibleTo(row) && !label->text().isEmpty())
                shown = label;
        QVERIFY(shown);
        const QString whole = QStringLiteral("Choose a window when casting starts");
        QCOMPARE(shown->text(), whole);
        const QRect need = shown->fontMetrics().boundingRect(shown->contentsRect(), Qt::TextWordWrap | int(shown->alignment()), whole);
        QVERIFY2(need.width() <= shown->contentsRect().width() && need.height() <= shown->contentsRect().height(),
                 qPrintable(QStringLiteral("text %1x%2 in %3x%4").arg(need.width()).arg(need.height())
                                .arg(shown->contentsRect().width()).arg(shown->contentsRect().height())));
        const QRect inList(shown->mapTo(list->viewport(), QPoint(0, 0)), shown->size());
        QVERIFY(list->viewport()->rect().contains(inList));
        QVERIFY(!list->verticalScrollBar()->isVisible());
        QCoreApplication::removeTranslator(&english);
    }
};

QTEST_MAIN(TestWindowListFit)
#include "tst_windowlistfit.moc"
