// The client's windows, measured on a real X screen (run at 1920 x 1080 and
// at 1366 x 768) with the application's style sheet, font and English texts:
// every control stands on the opaque part of its window's background as the
// window draws it (for the frameless ones a picture stretched over the whole
// window, with clear shadow margins), and no label's text needs more room
// than its label has. The preview's title-bar buttons stand out from the bar.
// The main page's pictures and scroll bar are their 1920 sizes times the
// window's scale (also run at 3840 x 2160).
//
// With CASTWELL_FORM_SHOTS set to a folder, each window as drawn is saved
// there; a window that fails is always saved in the temporary folder.
#include "AboutDialog.h"
#include "ApplistWidgetV2.h"
#include "BrivanoMainWindow.h"
#include "BrivanoPasswordDialog.h"
#include "ContrastRatio.h"
#include "DeviceInfo.h"
#include "DialogConfirm.h"
#include "DialogFreedBack.h"
#include "DialogSendLogFail.h"
#include "DrawnRegion.h"
#include "KestroDeviceListView.h"
#include "NetworkGuard.h"
#include "PreviewConfirmDialog.h"
#include "StartupSteps.h"
#include "Toast.h"
#include "UpdateMessageDialog.h"
#include "UpdateProgressDialog.h"
#include "desktop_preview.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>
#include <QtMath>

#include <algorithm>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTextDocument>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Opaque enough that nothing behind the window shows through.
constexpr int OpaqueAlpha = 250;
// The toast's box is 94 % black by design.
constexpr int ToastAlpha = 240;
// Icons must read at least as well as body text (WCAG AA).
constexpr double GlyphContrast = 4.5;

// The size of what the widget itself draws over its parent, its own
// background left out.
QSize drawnSize(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return DrawnRegion::ofImage(image, 128).boundingRect().size();
}

struct Form
{
    std::function<std::unique_ptr<QWidget>()> make;
    // Brings the window into the state to check; returns the widget whose
    // background the controls stand on, or null when that state is not reached.
    std::function<QWidget *(QWidget *)> arrange;
    int opaque = OpaqueAlpha;
};

template<typename T>
Form plain()
{
    return {[] { return std::make_unique<T>(nullptr); }, [](QWidget *w) { return w; }};
}

Form mainWindowPage(int page)
{
    return {[] { return std::make_unique<BrivanoMainWindow>(nullptr); },
            [page](QWidget *w) {
                w->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->setCurrentIndex(page);
                w->findChild<QPushButton *>(QStringLiteral("btn_menu"))->show();
                auto *list = w->findChild<KestroDeviceListView *>(QStringLiteral("listWidget"));
                QList<DeviceInfo> devices;
                for (const char *name : {"Meeting Room", "Lab Panel 2", "Reception TV"}) {
                    DeviceInfo info;
                    info.name = QString::fromLatin1(name);
                    info.ip = QStringLiteral("192.168.1.%1").arg(20 + devices.size());
                    info.flags = QStringLiteral("0");
                    devices << info;
                }
                list->updateDevices(new QList<DeviceInfo>(devices));
                return w;
            }};
}

// The panel over the main window's clear right-hand part, where its own
// picture is all that stands behind the list.
Form appListPanel()
{
    return {[] { return std::make_unique<BrivanoMainWindow>(nullptr); },
            [](QWidget *w) {
                w->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->setCurrentIndex(2);
                w->findChild<QPushButton *>(QStringLiteral("btn_app_select"))->click();
                return w->findChild<ApplistWidgetV2 *>()->isVisible() ? w : nullptr;
            }};
}

template<typename T>
Form withText(const char *child, const char *text)
{
    return {[] { return std::make_unique<T>(nullptr); },
            [child, text](QWidget *w) {
                w->findChild<QLabel *>(QLatin1String(child))->setText(QString::fromUtf8(text));
                return w;
            }};
}

Form updateProgress()
{
    return {[] { return std::make_unique<UpdateProgressDialog>(nullptr); },
            [](QWidget *w) {
                static_cast<UpdateProgressDialog *>(w)->EventDownloadProgress(13107200, 50331648);
                return w;
            }};
}

Form toast()
{
    return {[] { return std::make_unique<Toast>(nullptr); },
            [](QWidget *w) {
                static_cast<Toast *>(w)->showMessage(QStringLiteral("the hwnd is unavailable"), 60000);
                return w;
            },
            ToastAlpha};
}

bool isControl(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().isEmpty();
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractScrollArea *>(w)
        || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QProgressBar *>(w);
}

// The room a label's text takes, laid out as the label lays it out.
QSize textSize(const QLabel *label, const QRect &room)
{
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setHtml(label->text());
        if (label->wordWrap())
            doc.setTextWidth(room.width());
        return QSize(qCeil(label->wordWrap() ? doc.size().width() : doc.idealWidth()), qCeil(doc.size().height()));
    }
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextExpandTabs;
    return label->fontMetrics()
        .boundingRect(0, 0, label->wordWrap() ? room.width() : 2000, 2000, flags, label->text())
        .size();
}

// Where a control shows, in the surface's coordinates, cut to what its
// parents let show; for a label only its text.
QRect shownRect(const QWidget *control, const QWidget *surface, QString *overflow)
{
    QRect rect = control->rect();
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        const int m = label->margin();
        const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
        const QSize need = textSize(label, room);
        if (need.width() > room.width() || need.height() > room.height())
            *overflow = QStringLiteral("%1: text %2x%3 in %4x%5")
                            .arg(label->objectName())
                            .arg(need.width())
                            .arg(need.height())
                            .arg(room.width())
                            .arg(room.height());
        rect = QStyle::alignedRect(label->layoutDirection(), label->alignment(), need.boundedTo(room.size()), room);
    }
    rect.translate(control->mapTo(surface, QPoint(0, 0)));
    for (const QWidget *p = control->parentWidget(); p && p != surface; p = p->parentWidget())
        rect &= QRect(p->mapTo(surface, QPoint(0, 0)), p->size());
    return rect & surface->rect();
}

// The first point on the rectangle's border, a pixel inside it, where the
// background lets the desktop through.
QString firstClearPoint(const QImage &background, const QRect &rect, int opaque)
{
    const QRect r = rect.adjusted(1, 1, -1, -1);
    if (r.isEmpty())
        return {};
    auto clear = [&](int x, int y) {
        const int a = qAlpha(background.pixel(x, y));
        return a < opaque ? QStringLiteral("alpha %1 at (%2, %3)").arg(a).arg(x).arg(y) : QString();
    };
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y : {r.top(), r.bottom()})
            if (const QString found = clear(x, y); !found.isEmpty())
                return found;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x : {r.left(), r.right()})
            if (const QString found = clear(x, y); !found.isEmpty())
                return found;
    return {};
}

QString screenTag()
{
    const QSize s = QGuiApplication::primaryScreen()->size();
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

QString save(const QImage &image, const QString &folder, const QString &name)
{
    QString file = name;
    file.replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString path = QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(file, screenTag()));
    image.save(path);
    return path;
}

} // namespace

Q_DECLARE_METATYPE(Form)

class TestFormPanels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controlsStandOnTheirPanel_data();
    void controlsStandOnTheirPanel();
    void previewTitleButtonsStandOut_data();
    void previewTitleButtonsStandOut();
    void previewToolbarKeysKeepTheirPictures();
    void oneFontFamily_data() { controlsStandOnTheirPanel_data(); }
    void oneFontFamily();
    void focusRingShows_data() { controlsStandOnTheirPanel_data(); }
    void focusRingShows();
    void mainPagePicturesFollowTheScale_data();
    void mainPagePicturesFollowTheScale();
    void mainPageScrollBarFollowsTheScale();

private:
    QTranslator english;
};

void TestFormPanels::initTestCase()
{
    // The main window looks for receivers as soon as it exists.
    CASTWELL_REQUIRE_ISOLATED_NETWORK();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QVERIFY2(screen == QSize(1920, 1080) || screen == QSize(1366, 768) || screen == QSize(3840, 2160),
             qPrintable(screenTag()));
    applyStyle(QStringLiteral("blue"));
    applyApplicationFont();
    QVERIFY(english.load(QStringLiteral(":/res/res/en.qm")));
    QCoreApplication::installTranslator(&english);
}

void TestFormPanels::controlsStandOnTheirPanel_data()
{
    QTest::addColumn<Form>("form");
    QTest::newRow("main loading") << mainWindowPage(0);
    QTest::newRow("main no devices") << mainWindowPage(1);
    QTest::newRow("main cast options") << mainWindowPage(2);
    QTest::newRow("main casting") << mainWindowPage(3);
    QTest::newRow("main device list") << mainWindowPage(4);
    QTest::newRow("app list") << appListPanel();
    QTest::newRow("password") << plain<BrivanoPasswordDialog>();
    QTest::newRow("about") << plain<AboutDialog>();
    QTest::newRow("confirm") << withText<DialogConfirm>("label_message", "Content is empty");
    QTest::newRow("preview confirm") << plain<PreviewConfirmDialog>();
    QTest::newRow("feedback") << plain<DialogFreedBack>();
    QTest::newRow("send log fail") << plain<DialogSendLogFail>();
    QTest::newRow("update message") << plain<UpdateMessageDialog>();
    QTest::newRow("update progress") << updateProgress();
    QTest::newRow("toast") << toast();
    QTest::newRow("preview") << plain<desktop_preview>();
}

void TestFormPanels::controlsStandOnTheirPanel()
{
    QFETCH(Form, form);
    const std::unique_ptr<QWidget> window = form.make();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QWidget *surface = form.arrange(window.get());
    QVERIFY(surface);
    // Let the layouts follow the rearrangement.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    QStringList faults;
    QList<QWidget *> controls;
    QList<QRect> rects;
    for (QWidget *w : surface->findChildren<QWidget *>()) {
        if (!isControl(w) || !w->isVisibleTo(surface))
            continue;
        QString overflow;
        const QRect rect = shownRect(w, surface, &overflow);
        if (!overflow.isEmpty())
            faults << overflow;
        if (rect.isEmpty())
            continue;
        controls << w;
        rects << rect;
    }
    QVERIFY2(!controls.isEmpty(), qPrintable(name));

    const QImage drawn = surface->grab().toImage();
    for (QWidget *w : controls)
        w->hide();
    const QImage background = surface->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (QWidget *w : controls)
        w->show();
    QCOMPARE(background.size(), surface->size());

    for (int i = 0; i < controls.size(); ++i) {
        const QString clear = firstClearPoint(background, rects.at(i), form.opaque);
        if (!clear.isEmpty())
            faults << QStringLiteral("%1 (%2,%3 %4x%5): %6")
                          .arg(controls.at(i)->objectName())
                          .arg(rects.at(i).x())
                          .arg(rects.at(i).y())
                          .arg(rects.at(i).width())
                          .arg(rects.at(i).height())
                          .arg(clear);
    }
    const QString shots = qEnvironmentVariable("CASTWELL_FORM_SHOTS");
    if (!shots.isEmpty())
        save(drawn, shots, name);
    if (!faults.isEmpty())
        faults.prepend(QStringLiteral("drawn as %1").arg(save(drawn, QDir::tempPath(), name)));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
}

void TestFormPanels::previewTitleButtonsStandOut_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("minimise") << "btn_mini";
    QTest::newRow("close") << "btn_close";
}

void TestFormPanels::previewTitleButtonsStandOut()
{
    QFETCH(QString, button);
    desktop_preview preview;
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    const QWidget *bar = preview.findChild<QWidget *>(QStringLiteral("widget_preview_title"));
    const QWidget *title = preview.findChild<QWidget *>(QStringLiteral("label_2"));
    const QWidget *b = preview.findChild<QWidget *>(button);
    QVERIFY(bar && title && b);
    const QImage window = preview.grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The bar's own colour, between the title and the buttons.
    const QPoint empty = bar->mapTo(&preview, QPoint(title->geometry().right() + 40, bar->height() / 2));
    const QRgb barColour = window.pixel(empty);
    const QRect area(b->mapTo(&preview, QPoint(0, 0)), b->size());
    double best = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = qMax(best, contrastRatio(window.pixel(x, y), barColour));
    QVERIFY2(best >= GlyphContrast,
             qPrintable(QStringLiteral("%1 on #%2: contrast %3 (%4)")
                            .arg(button, QString::number(barColour & 0xFFFFFF, 16))
                            .arg(best, 0, 'f', 2)
                            .arg(save(window.copy(bar->geometry()), QDir::tempPath(), button))));
}

// The side toolbar's keys, as large as their pictures: a style sheet's
// minimum that replaces the form's squeezes them to a sliver with a speck of
// a glyph.
void TestFormPanels::previewToolbarKeysKeepTheirPictures()
{
    desktop_preview preview;
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto *toolbar = preview.findChild<QWidget *>(QStringLiteral("desktop_preview_toolbar"));
    QVERIFY(toolbar);
    toolbar->show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QImage drawn = toolbar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = drawn.pixel(0, 0);
    int keys = 0;
    for (const QPushButton *key : toolbar->findChildren<QPushButton *>()) {
        if (!key->isVisibleTo(toolbar))
            continue;
        ++keys;
        QCOMPARE(key->size(), QSize(75, 80));
        // The glyph's height: the rows that differ from the toolbar's colour.
        const QRect area = key->geometry();
        int top = -1, bottom = -1;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (contrastRatio(drawn.pixel(x, y), background) >= GlyphContrast) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        QVERIFY2(top >= 0 && bottom - top + 1 >= 16,
                 qPrintable(QStringLiteral("%1: glyph %2 px high (%3)")
                                .arg(key->objectName())
                                .arg(top < 0 ? 0 : bottom - top + 1)
                                .arg(save(drawn, QDir::tempPath(), QStringLiteral("toolbar")))));
    }
    QCOMPARE(keys, 3);
}

// Every text of every window in the face the menus use, whichever family
// name its form asks for.
void TestFormPanels::oneFontFamily()
{
    QFETCH(Form, form);
    const QString menuFamily = QFontInfo(QMenu().font()).family();
    const std::unique_ptr<QWidget> window = form.make();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QWidget *surface = form.arrange(window.get());
    QVERIFY(surface);
    QStringList faults;
    for (const QWidget *w : surface->findChildren<QWidget *>()) {
        const auto *label = qobject_cast<const QLabel *>(w);
        const auto *button = qobject_cast<const QAbstractButton *>(w);
        if (!(label && !label->text().isEmpty()) && !(button && !button->text().isEmpty()))
            continue;
        const QString family = QFontInfo(w->font()).family();
        if (family != menuFamily)
            faults << QStringLiteral("%1 (asks for %2): %3").arg(w->objectName(), w->font().family(), family);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("menus use %1; ").arg(menuFamily) + faults.join(QStringLiteral(", "))));
}

// Every button that Tab reaches shows where the focus is: a ring at least
// as long as the button's outline whose colours stand out 3:1 from the
// unfocused button's.
void TestFormPanels::focusRingShows()
{
    QFETCH(Form, form);
    const std::unique_ptr<QWidget> window = form.make();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QWidget *surface = form.arrange(window.get());
    QVERIFY(surface);
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *b : surface->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(surface) && (b->focusPolicy() & Qt::TabFocus) && !b->size().isEmpty())
            buttons << b;
    if (buttons.isEmpty())
        QSKIP("no button takes the focus");
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The activation hands the focus to the first button; it must have come
    // before the unfocused pictures are taken.
    QTRY_VERIFY(QApplication::focusWidget());

    QStringList faults;
    for (QAbstractButton *b : buttons) {
        b->clearFocus();
        QCoreApplication::processEvents();
        // As the window shows it, over what stands behind the button.
        const QRect area(b->mapTo(surface, QPoint(0, 0)), b->size());
        const QImage off = surface->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        b->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const bool focused = b->hasFocus();
        const QImage on = surface->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        b->clearFocus();
        int changed = 0;
        double best = 1.0;
        for (int y = 0; y < on.height(); ++y)
            for (int x = 0; x < on.width(); ++x)
                if (on.pixel(x, y) != off.pixel(x, y)) {
                    ++changed;
                    best = qMax(best, contrastRatio(on.pixel(x, y), off.pixel(x, y)));
                }
        const int outline = 2 * (on.width() + on.height()) - 4;
        if (!focused || changed < outline || best < 3.0)
            faults << QStringLiteral("%1 %2x%3: %4 pixels changed (outline %5), contrast %6%7")
                          .arg(b->objectName())
                          .arg(on.width())
                          .arg(on.height())
                          .arg(changed)
                          .arg(outline)
                          .arg(best, 0, 'f', 2)
                          .arg(focused ? QString() : QStringLiteral(", focus refused"));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
}

void TestFormPanels::mainPagePicturesFollowTheScale_data()
{
    QTest::addColumn<QString>("widget");
    // What it draws at 1920 x 1080, its own background left out.
    QTest::addColumn<QSize>("drawn1920");
    QTest::newRow("screen row icon") << "label_5" << QSize(27, 24);
    QTest::newRow("window row icon") << "label_6" << QSize(28, 24);
    QTest::newRow("screen radio") << "btn_screen_select" << QSize(14, 14);
    QTest::newRow("window list opener") << "btn_app_select" << QSize(8, 4);
}

void TestFormPanels::mainPagePicturesFollowTheScale()
{
    QFETCH(QString, widget);
    QFETCH(QSize, drawn1920);
    BrivanoMainWindow window(nullptr);
    window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->setCurrentIndex(2);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const float scale = window.windowScale();
    if (scale < 1.0f)
        QSKIP("a smaller screen keeps the pictures' own sizes");
    auto *shown = window.findChild<QWidget *>(widget);
    QVERIFY(shown && shown->isVisible());
    const QSize want = drawn1920 * double(scale);
    const QSize drawn = drawnSize(shown);
    // A pixel either way at 1920, as many more as the scale enlarges it.
    const int slack = qCeil(scale);
    QVERIFY2(qAbs(drawn.width() - want.width()) <= slack && qAbs(drawn.height() - want.height()) <= slack,
             qPrintable(QStringLiteral("drawn %1x%2 in %3x%4, wanted %5x%6 at scale %7")
                            .arg(drawn.width()).arg(drawn.height()).arg(shown->width()).arg(shown->height())
                            .arg(want.width()).arg(want.height()).arg(double(scale))));
}

void TestFormPanels::mainPageScrollBarFollowsTheScale()
{
    BrivanoMainWindow window(nullptr);
    window.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->setCurrentIndex(4);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const float scale = window.windowScale();
    // The device list's slim scroll bar, 6 pixels up to scale 1.
    auto *list = window.findChild<QAbstractScrollArea *>(QStringLiteral("listWidget"));
    QVERIFY(list);
    QCOMPARE(list->verticalScrollBar()->sizeHint().width(), int(6 * std::max(1.0f, scale)));
}

QTEST_MAIN(TestFormPanels)
#include "tst_formpanels.moc"
