// The rows of the main window's two lists, the receivers and the
// application windows, as drawn with the application's style sheet and font:
// in every state a row can be in (normal, under the pointer, pressed,
// selected) its name stands out from the row's background by at least the
// WCAG AA ratio for body text. The colours are read from the rendered row,
// not from the style sheet.
#include "AppItem.h"
#include "AppListView.h"
#include "BrivanoMainWindow.h"
#include "ContrastRatio.h"
#include "DeviceInfo.h"
#include "KestroDeviceListView.h"
#include "NetworkGuard.h"
#include "StartupSteps.h"
#include "XWindowFixture.h"

#include <QCursor>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// A name passes in a state only if its strongest glyph pixel reaches this ratio against the row's
// background; check gathers every state that falls short before failing, so a single run reports
// all of them.
constexpr double TextContrast = 4.5;

// The colour most of the row is painted in: its background.
QRgb commonest(const QImage &image)
{
    // Alpha is forced to opaque so that one colour seen with different alpha counts under one key.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    // Starting below zero lets the first colour always win, and an empty image returns 0. Among
    // colours with equal counts, the hash's iteration order decides which one is returned.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

enum class State { Normal, Hover, Pressed, Selected };

struct Measured
{
    QRgb background = 0;
    QRgb text = 0;
    // When the name's rectangle misses the grab, ratio stays 0 and text stays 0, which fails the
    // 4.5 check.
    double ratio = 0;
    QString shot;
};

} // namespace

// Registers State with Qt's meta-type system so a QVariant can hold it.
Q_DECLARE_METATYPE(State)

class TestRowContrast : public QObject
{
    Q_OBJECT

    XWindowFixture x;
    // Installed in initTestCase so the rows show their English texts.
    QTranslator english;
    std::unique_ptr<BrivanoMainWindow> window;
    // The one X window the fixture publishes, which gives the window list its single row.
    xcb_window_t app = 0;

    // The row as the list draws it in the given state: its background and
    // the colour of its name's strongest glyph pixel.
    Measured measure(QListWidget *list, int index, QLabel *name, State state, const QString &tag)
    {
        QListWidgetItem *item = list->item(index);
        QWidget *row = list->itemWidget(item);
        const QRect rowRect = list->visualItemRect(item);
        const QPoint namePoint = name->mapTo(list->viewport(), name->rect().center());
        // Parks the pointer 40 px right of the row and 400 px below it before each state, so no
        // hover from the previous state remains. The 50 ms wait lets the leave be repainted.
        QCursor::setPos(list->viewport()->mapToGlobal(QPoint(rowRect.right() + 40, rowRect.bottom() + 400)));
        QTest::qWait(50);
        switch (state) {
        case State::Normal:
            break;
        case State::Hover:
            QCursor::setPos(list->viewport()->mapToGlobal(namePoint));
            // The style needs time to repaint the hover before the grab.
            QTest::qWait(150);
            break;
        case State::Pressed:
            QCursor::setPos(list->viewport()->mapToGlobal(namePoint));
            QTest::qWait(150);
            QTest::mousePress(name, Qt::LeftButton, {}, name->rect().center());
            break;
        case State::Selected:
            // The selection is set on the item directly, so no click and no choice goes with it.
            item->setSelected(true);
            break;
        }
        // Lets the state change be painted before the grab reads the viewport.
        QCoreApplication::processEvents();
        // RGB32 makes every pixel opaque, which commonest and contrastRatio then compare as plain
        // colours.
        const QImage drawn = list->viewport()->grab(rowRect).toImage().convertToFormat(QImage::Format_RGB32);
        if (state == State::Pressed) {
            // Released beside the row, so that nothing is chosen.
            QTest::mouseRelease(name, Qt::LeftButton, {}, QPoint(-4000, -4000));
        }
        // Cleared after every state, so the next state does not start out selected.
        item->setSelected(false);

        Measured m;
        m.background = commonest(drawn);
        // The name's rectangle in the row's coordinates, taken as the grab's own, and clipped to
        // the image so every pixel read lies inside it.
        const QRect text = QRect(name->mapTo(row, QPoint(0, 0)), name->size()) & QRect(QPoint(0, 0), drawn.size());
        // Keeps the pixel with the highest contrast against the background, the glyph's core, so
        // antialiased edges do not pull the result down.
        for (int y = text.top(); y <= text.bottom(); ++y) {
            for (int x = text.left(); x <= text.right(); ++x) {
                const double r = contrastRatio(drawn.pixel(x, y), m.background);
                if (r > m.ratio) {
                    m.ratio = r;
                    m.text = drawn.pixel(x, y);
                }
            }
        }
        // One file per tag, e.g. row-receiver-hover.png, named in any fault so the drawn row can
        // be inspected.
        m.shot = QDir::temp().filePath(QStringLiteral("row-%1.png").arg(tag));
        drawn.save(m.shot);
        return m;
    }

    void check(QListWidget *list, QLabel *name, const char *which)
    {
        QVERIFY(list && name && !name->text().isEmpty());
        QStringList table;
        QStringList faults;
        // Normal is first in the states list, so its background is known by the time Hover is
        // compared against it.
        QRgb normal = 0;
        const QList<QPair<State, QString>> states{{State::Normal, QStringLiteral("normal")},
                                                  {State::Hover, QStringLiteral("hover")},
                                                  {State::Pressed, QStringLiteral("pressed")},
                                                  {State::Selected, QStringLiteral("selected")}};
        for (const auto &[state, label] : states) {
            const Measured m = measure(list, 0, name, state, QStringLiteral("%1-%2").arg(which, label));
            // Colours are printed in hex without zero padding, so a background of 0x0000ff shows
            // as #ff.
            table << QStringLiteral("%1 %2: text #%3 on #%4, %5:1")
                         .arg(which, label, QString::number(m.text & 0xFFFFFF, 16),
                              QString::number(m.background & 0xFFFFFF, 16))
                         .arg(m.ratio, 0, 'f', 2);
            if (m.ratio < TextContrast)
                faults << table.last() + QStringLiteral(" (") + m.shot + QLatin1Char(')');
            if (state == State::Normal)
                normal = m.background;
            // The pointer must have reached the row, or this state was not seen.
            if (state == State::Hover && m.background == normal)
                faults << QStringLiteral("%1: no hover drawn (%2)").arg(which, m.shot);
        }
        // The whole table is logged whether the check passes or fails.
        qInfo("%s", qPrintable(table.join(QLatin1Char('\n'))));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

private slots:
    void initTestCase()
    {
        // The main window looks for receivers as soon as it exists.
        CASTWELL_REQUIRE_ISOLATED_NETWORK();
        QVERIFY(x.isValid());
        // The style and font are applied before the main window exists, so its rows are drawn as
        // the application draws them.
        applyStyle(QStringLiteral("blue"));
        applyApplicationFont();
        QVERIFY(english.load(QStringLiteral(":/res/res/en.qm")));
        QCoreApplication::installTranslator(&english);
        // A single window titled Editor is published as the whole stacking order, so windowRows
        // expects exactly one row.
        XWindowFixture::Window editor;
        editor.title = "Editor";
        app = x.create(editor);
        x.publishStacking({app});
        window = std::make_unique<BrivanoMainWindow>(nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
    }

    void receiverRows()
    {
        // The device list page must be the current page, or the list and its rows are not laid
        // out.
        window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))
            ->setCurrentIndex(BrivanoMainWindow::PageDeviceList);
        auto *list = window->findChild<KestroDeviceListView *>(QStringLiteral("listWidget"));
        DeviceInfo info;
        info.name = QStringLiteral("Meeting Room");
        info.ip = QStringLiteral("192.168.1.20");
        info.flags = QStringLiteral("0");
        // One receiver makes row 0, the row that measure grabs.
        list->updateDevices(new QList<DeviceInfo>{info});
        QCoreApplication::processEvents();
        QWidget *row = list->itemWidget(list->item(0));
        QVERIFY(row);
        check(list, row->findChild<QLabel *>(QStringLiteral("name")), "receiver");
    }

    void windowRows()
    {
        window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))
            ->setCurrentIndex(BrivanoMainWindow::PageConnectSuccess);
        // The button on the connect-success page opens the AppListView that this test looks up.
        window->findChild<QPushButton *>(QStringLiteral("btn_app_select"))->click();
        auto *list = window->findChild<AppListView *>();
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->count(), 1);
        QCoreApplication::processEvents();
        auto *row = qobject_cast<AppItem *>(list->itemWidget(list->item(0)));
        QVERIFY(row);
        check(list, row->findChild<QLabel *>(QStringLiteral("label_name")), "window");
    }
};

// Runs the slots in declaration order, so initTestCase's window and translator exist for both row
// tests.
QTEST_MAIN(TestRowContrast)
#include "tst_rowcontrast.moc"
