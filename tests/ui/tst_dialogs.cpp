/*
 * Tests the dialogs under the offscreen platform with the English translation installed. It checks
 * the metricsFor size and font tables of DialogConfirm, AboutDialog and messageBox, the widgets
 * and flags each dialog builds, and how the confirmation and about dialogs end. It also checks
 * dragging frameless dialogs by their body, and DialogPlacement::centredOver. Table cases come
 * from _data rows read with QFETCH. Widgets are found by object name through child, which stops
 * the run when a name is missing. Expected texts come from en.qm loaded in initTestCase.
 */
#include "AboutDialog.h"
#include "BrivanoPasswordDialog.h"
#include "DialogConfirm.h"
#include "DialogFreedBack.h"
#include "DialogPlacement.h"
#include "PreviewConfirmDialog.h"
#include "UpdateProgressDialog.h"
#include "messageBox.h"

#include <functional>
#include <memory>

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

namespace {

// The offscreen platform's one screen.
const QSize Screen(800, 600);
// Long enough for the queued steps to run, and short enough to end a modal loop they left open.
constexpr int ModalSafetyMs = 20000;

// Uses qFatal rather than QVERIFY, which can only return from a void test function; a renamed
// widget stops the whole run and prints its name.
template<typename T>
T *child(const QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// QFont::pixelSize returns -1 when the font was set in points, so a match here means the code set
// a pixel size.
int pixelSize(const QObject &parent, const char *name)
{
    return child<QWidget>(parent, name)->font().pixelSize();
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void confirmMetrics_data();
    void confirmMetrics();
    void confirmConstruction();
    void confirmEndsOnlyByButtonOrClose_data();
    void confirmEndsOnlyByButtonOrClose();

    void aboutMetrics_data();
    void aboutMetrics();
    void aboutConstruction();
    void aboutFormFitsSmallestScale();
    void aboutOkAndCloseOnlyHide();

    void messageBoxMetrics_data();
    void messageBoxMetrics();
    void messageBoxShowsAndClosesItself();

    void framelessDialogsMoveWithTheirBody_data();
    void framelessDialogsMoveWithTheirBody();
    void dialogsCentreOverTheirWindow_data();
    void dialogsCentreOverTheirWindow();

private:
    // Kept as a member so the installed translator lives as long as every test.
    QTranslator m_english;
};

void TestDialogs::initTestCase()
{
    QVERIFY(m_english.load(QStringLiteral(":/res/res/en.qm")));
    QVERIFY(QCoreApplication::installTranslator(&m_english));
}

void TestDialogs::confirmMetrics_data()
{
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("buttonFont");
    QTest::addColumn<int>("messageFont");

    // 0.156 of the width counts only above 300, and truncates.
    QTest::newRow("1920") << 1920 << QSize(300, 150) << 1.0 << 13 << 14;
    QTest::newRow("1923") << 1923 << QSize(300, 150) << 1.0 << 13 << 14;
    QTest::newRow("1924") << 1924 << QSize(300, 150) << 1.0 << 13 << 14;
    // 1930 × 0.156 = 301.08 gives 301 and a scale of 301 / 300, while the fonts 13 and 14 times
    // 1.0033 still truncate to 13 and 14.
    QTest::newRow("1930") << 1930 << QSize(301, 150) << 301 / 300.0 << 13 << 14;
    // 2560 gives 399, a scale of 1.33 and a height of 150 × 1.33 = 199.5, so 199; the fonts are 13
    // × 1.33 = 17.29, so 17, and 14 × 1.33 = 18.62, so 18.
    QTest::newRow("2560") << 2560 << QSize(399, 199) << 1.33 << 17 << 18;
    // 3840 gives 599, so 299.5 truncates to 299; the fonts are 25.96 and 27.95, so 25 and 27.
    QTest::newRow("3840") << 3840 << QSize(599, 299) << 599 / 300.0 << 25 << 27;
}

void TestDialogs::confirmMetrics()
{
    QFETCH(int, screenWidth);
    QFETCH(QSize, size);
    QFETCH(double, scale);
    QFETCH(int, buttonFont);
    QFETCH(int, messageFont);

    const DialogConfirm::Metrics metrics = DialogConfirm::metricsFor(screenWidth);
    QCOMPARE(metrics.size, size);
    // The scale is a double from a division, so it is compared within a tolerance.
    QVERIFY(qAbs(metrics.scale - scale) < 1e-5);
    QCOMPARE(metrics.buttonFontPixelSize, buttonFont);
    QCOMPARE(metrics.messageFontPixelSize, messageFont);
}

void TestDialogs::confirmConstruction()
{
    DialogConfirm dialog;
    QVERIFY(dialog.isWindow());
    QCOMPARE(dialog.windowFlags() & (Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint),
             Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Feedback"));
    QCOMPARE(child<QPushButton>(dialog, "btn_confirm")->text(), QStringLiteral("OK"));
    QCOMPARE(child<QLabel>(dialog, "label_message")->text(), QStringLiteral("TextLabel"));

    // The offscreen width 800 × 0.156 = 124.8 is not above 300, so the base size and fonts of the
    // 1920 row are expected.
    const DialogConfirm::Metrics metrics = DialogConfirm::metricsFor(Screen.width());
    QCOMPARE(dialog.minimumSize(), metrics.size);
    QCOMPARE(dialog.maximumSize(), metrics.size);
    QCOMPARE(pixelSize(dialog, "btn_confirm"), metrics.buttonFontPixelSize);
    QCOMPARE(pixelSize(dialog, "label_message"), metrics.messageFontPixelSize);
    QVERIFY(child<QLabel>(dialog, "label_message")->wordWrap());
}

void TestDialogs::confirmEndsOnlyByButtonOrClose_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<int>("result");

    QTest::newRow("OK button") << true << int(QDialog::Accepted);
    QTest::newRow("close button") << false << int(QDialog::Rejected);
}

void TestDialogs::confirmEndsOnlyByButtonOrClose()
{
    QFETCH(bool, byButton);
    QFETCH(int, result);

    DialogConfirm dialog;
    QPushButton *button = child<QPushButton>(dialog, "btn_confirm");
    const QString text = QStringLiteral("Thank you for your feedback. We will look into it as soon as we can.");
    bool checked = false;

    // showText is expected to block in a modal loop until the dialog ends; this zero timer fires
    // inside that loop, where the checks can see the shown dialog.
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(dialog.isVisible());
        QCOMPARE(child<QLabel>(dialog, "label_message")->text(), text);
        QCOMPARE(dialog.size(), DialogConfirm::metricsFor(Screen.width()).size);
        // Escape, whether it reaches the dialog directly or from the button.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // Escape is sent to the focused button too, so neither path may end the dialog.
        QTest::keyClick(button, Qt::Key_Escape);
        // Lets a close caused by either key take effect before visibility is checked.
        QCoreApplication::processEvents();
        QVERIFY(dialog.isVisible());
        // Set only after every check above has passed; a failed check returns from the lambda,
        // leaving this false, and the safety timer ends the loop.
        checked = true;
        if (byButton)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            dialog.close();
    });
    // Ends a modal loop the steps above failed to end.
    QTimer::singleShot(ModalSafetyMs, &dialog, [&] { dialog.done(-1); });

    dialog.showText(text);
    QVERIFY(checked);
    // A result of -1 here means the safety timer ended the loop, not the button or close.
    QCOMPARE(dialog.result(), result);
    QVERIFY(!dialog.isVisible());
}

void TestDialogs::aboutMetrics_data()
{
    QTest::addColumn<int>("screenSide");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("titleFont");
    QTest::addColumn<int>("textFont");

    // 960 is at or below the limit, so the base 600 × 404 with fonts 20 and 18 is expected.
    QTest::newRow("960") << 960 << QSize(600, 404) << 20 << 18;
    // Above 960 the factor is S / 1920, so it first shrinks the box.
    QTest::newRow("961") << 961 << QSize(300, 202) << 10 << 9;
    QTest::newRow("1920") << 1920 << QSize(600, 404) << 20 << 18;
    // 2560 / 1920 = 1.333 gives 800 × 538.67, so 538, and fonts 26.67 and 24, so 26 and 24.
    QTest::newRow("2560") << 2560 << QSize(800, 538) << 26 << 24;
    QTest::newRow("3840") << 3840 << QSize(1200, 808) << 40 << 36;
}

void TestDialogs::aboutMetrics()
{
    QFETCH(int, screenSide);
    QFETCH(QSize, size);
    QFETCH(int, titleFont);
    QFETCH(int, textFont);

    const AboutDialog::Metrics metrics = AboutDialog::metricsFor(screenSide);
    QCOMPARE(metrics.size, size);
    QCOMPARE(metrics.titleFontPixelSize, titleFont);
    QCOMPARE(metrics.textFontPixelSize, textFont);
}

void TestDialogs::aboutConstruction()
{
    AboutDialog about;
    const Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint;
    // Compared under a mask, so other flags may also be set.
    QCOMPARE(about.windowFlags() & flags, flags);
    QVERIFY(about.testAttribute(Qt::WA_TranslucentBackground));

    QCOMPARE(about.windowTitle(), QStringLiteral("Castwell"));
    QCOMPARE(child<QLabel>(about, "label_title")->text(), QStringLiteral("About"));
    QCOMPARE(child<QLabel>(about, "label_sf_ver")->text(), QStringLiteral("Software Version: 1.3.0.827"));
    QCOMPARE(child<QPushButton>(about, "btn_OK")->text(), QStringLiteral("OK"));

    // The offscreen screen is below the scaling limit: base size and fonts.
    about.show();
    // Waits for exposure so the layout has given the window its final size before it is read.
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.size(), QSize(600, 404));
    QCOMPARE(pixelSize(about, "label_title"), 20);
    QCOMPARE(pixelSize(about, "label_sf_ver"), 18);
    QCOMPARE(pixelSize(about, "btn_OK"), 18);
}

void TestDialogs::aboutFormFitsSmallestScale()
{
    // With the fonts of S = 961, the layout must let the box shrink to its
    // 300 x 202, or the window would refuse the size.
    AboutDialog about;
    // 961 gives the smallest box in the table, 300 × 202, with fonts 10 and 9.
    const AboutDialog::Metrics metrics = AboutDialog::metricsFor(961);
    for (const char *name : {"label_title", "label_sf_ver", "btn_OK"}) {
        QWidget *widget = child<QWidget>(about, name);
        QFont font = widget->font();
        // qstrcmp is 0 only for label_title, which gets the title font; the other two get the text
        // font.
        font.setPixelSize(qstrcmp(name, "label_title") ? metrics.textFontPixelSize : metrics.titleFontPixelSize);
        widget->setFont(font);
    }
    // The layout's total minimum size includes its margins, so it is the smallest size the window
    // would accept.
    const QSize minimum = about.layout()->totalMinimumSize();
    QVERIFY2(minimum.width() <= metrics.size.width() && minimum.height() <= metrics.size.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(minimum.width()).arg(minimum.height())));
}

void TestDialogs::aboutOkAndCloseOnlyHide()
{
    AboutDialog about;
    // The QPointer turns null if the dialog deletes itself, which is checked after deferred
    // deletes are flushed.
    QPointer<AboutDialog> alive(&about);

    about.show();
    QTest::mouseClick(child<QPushButton>(about, "btn_OK"), Qt::LeftButton);
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Accepted));

    about.show();
    QVERIFY(about.isVisible());
    QTest::mouseClick(child<QPushButton>(about, "btn_close"), Qt::LeftButton);
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Rejected));

    // Runs any deleteLater posted on hide, so a dialog that deleted itself would show up here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive);
}

void TestDialogs::messageBoxMetrics_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fontPixelSize");

    // Three rows of different shapes expect 440 × 143 at 15 px, the smallest values in the table.
    QTest::newRow("1366x768") << QSize(1366, 768) << 440 << 143 << 15;
    // Only 30 px less height than 1920 × 1080 drops this row to the smallest values.
    QTest::newRow("landscape 1050 high") << QSize(1920, 1050) << 440 << 143 << 15;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << 452 << 146 << 15;
    QTest::newRow("2560x1440") << QSize(2560, 1440) << 603 << 195 << 20;
    QTest::newRow("3840x2160") << QSize(3840, 2160) << 905 << 294 << 30;
    QTest::newRow("portrait 1080x1920") << QSize(1080, 1920) << 540 << 175 << 18;
    QTest::newRow("portrait 800x1280") << QSize(800, 1280) << 440 << 143 << 15;
    QTest::newRow("square 1000") << QSize(1000, 1000) << 500 << 162 << 17;
}

void TestDialogs::messageBoxMetrics()
{
    QFETCH(QSize, screen);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, fontPixelSize);

    const messageBox::Metrics metrics = messageBox::metricsFor(screen);
    QCOMPARE(metrics.width, width);
    QCOMPARE(metrics.height, height);
    QCOMPARE(metrics.fontPixelSize, fontPixelSize);
}

void TestDialogs::messageBoxShowsAndClosesItself()
{
    QPointer<messageBox> box(new messageBox);
    // WA_DeleteOnClose means clicking OK destroys the box, which the QPointer then shows as null.
    QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(child<QLabel>(*box, "label_title")->text(), QStringLiteral("Castwell"));
    QCOMPARE(child<QPushButton>(*box, "btn_ok")->text(), QStringLiteral("OK"));
    box->setText(QStringLiteral("middle line"));
    QCOMPARE(child<QLabel>(*box, "label_middle")->text(), QStringLiteral("middle line"));

    // Metrics for the 800 × 600 offscreen screen.
    const messageBox::Metrics metrics = messageBox::metricsFor(Screen);
    QCOMPARE(box->minimumSize(), QSize(metrics.width, metrics.height));
    QCOMPARE(box->maximumSize(), QSize(metrics.width, metrics.height));
    QCOMPARE(pixelSize(*box, "label_middle"), metrics.fontPixelSize);
    QCOMPARE(pixelSize(*box, "btn_ok"), metrics.fontPixelSize);

    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // Within 2 px in Manhattan distance, allowing for halving odd sizes.
    const QPoint offCentre = box->geometry().center() - QRect(QPoint(), Screen).center();
    QVERIFY2(offCentre.manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));

    QTest::mouseClick(child<QPushButton>(*box, "btn_ok"), Qt::LeftButton);
    // QTRY, because deletion on close is deferred to the event loop.
    QTRY_VERIFY(box.isNull());
}

using DialogMaker = std::function<QDialog *()>;
// Registered so a std::function can be a test data column.
Q_DECLARE_METATYPE(DialogMaker)

void TestDialogs::framelessDialogsMoveWithTheirBody_data()
{
    QTest::addColumn<DialogMaker>("make");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("button");

    // Each row names a widget that is the body of the dialog and a control on it.
    QTest::newRow("about") << DialogMaker([] { return new AboutDialog; }) << "label_title"
                           << "btn_OK";
    QTest::newRow("feedback") << DialogMaker([] { return new DialogFreedBack; }) << "label_title"
                              << "btn_send_log";
    QTest::newRow("password") << DialogMaker([] { return new BrivanoPasswordDialog; }) << "label_input_ps"
                              << "btn_connect";
    QTest::newRow("preview confirmation") << DialogMaker([] { return new PreviewConfirmDialog; }) << "label_tip"
                                          << "btn_cancel";
    // An empty name means the first QPushButton that findChild returns.
    QTest::newRow("update progress") << DialogMaker([] { return new UpdateProgressDialog; }) << "progressLable"
                                     << ""; // its box's Cancel button
    QTest::newRow("message box") << DialogMaker([] { return new messageBox; }) << "label_title"
                                 << "btn_ok";
}

// A press on the body and a move take the window along; a press on a
// control is the control's, and leaves the window where it is.
void TestDialogs::framelessDialogsMoveWithTheirBody()
{
    QFETCH(DialogMaker, make);
    QFETCH(QString, body);
    QFETCH(QString, button);

    // make returns a new dialog that the unique_ptr deletes at the end of the row.
    const std::unique_ptr<QDialog> dialog(make());
    QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
    dialog->move(20, 10);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QWindow *window = dialog->windowHandle();
    const QPoint start = dialog->pos();
    const QPoint step(37, 23);

    QWidget *control = button.isEmpty() ? dialog->findChild<QPushButton *>() : child<QWidget>(*dialog, qPrintable(button));
    QVERIFY(control);
    // In the dialog's coordinates, which are the window's coordinates used by the mouse events
    // below.
    const QPoint onControl = control->mapTo(dialog.get(), control->rect().center());
    // Let go off the control, so that the press is no click.
    const QPoint offControl = control->mapTo(dialog.get(), QPoint(-8, -8));
    // A press on the control, a move, then a release off it: no click results, and the window must
    // stay put.
    QTest::mousePress(window, Qt::LeftButton, {}, onControl);
    QTest::mouseMove(window, offControl);
    QTest::mouseRelease(window, Qt::LeftButton, {}, offControl);
    QCoreApplication::processEvents();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->pos(), start);

    QWidget *part = child<QWidget>(*dialog, qPrintable(body));
    // A point 2 px inside the body's left edge at half height; childAt checks it hits the body
    // itself rather than a child on top.
    const QPoint onBody = part->mapTo(dialog.get(), QPoint(2, part->height() / 2));
    QVERIFY2(dialog->childAt(onBody) == part, qPrintable(body));
    QTest::mousePress(window, Qt::LeftButton, {}, onBody);
    QTest::mouseMove(window, onBody + step);
    // QTRY, because the move may reach the window's position only after events are processed.
    QTRY_COMPARE(dialog->pos(), start + step);
    // The pointer in the same place on the moved window: no further move.
    QTest::mouseMove(window, onBody);
    QTest::mouseRelease(window, Qt::LeftButton, {}, onBody);
    QCoreApplication::processEvents();
    QCOMPARE(dialog->pos(), start + step);
    // Released, a move of the pointer moves nothing.
    QTest::mouseMove(window, onBody + step);
    QCoreApplication::processEvents();
    QCOMPARE(dialog->pos(), start + step);
}

void TestDialogs::dialogsCentreOverTheirWindow_data()
{
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<QRect>("over");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("topLeft");

    const QRect screen(0, 0, 1920, 1080);
    // Centre of the window is 130 + 270 = 400 and 70 + 257 = 327, minus half of 600 × 404 gives
    // 100, 125.
    QTest::newRow("centred on a moved window") << QSize(600, 404) << QRect(130, 70, 540, 514) << screen
                                               << QPoint(100, 125);
    // The centred x of 1970 - 300 = 1670 would spill past the right edge, so it is clamped to 1920
    // - 600 = 1320.
    QTest::newRow("window near the right edge") << QSize(600, 404) << QRect(1700, 300, 540, 514) << screen
                                                << QPoint(1320, 355);
    // The centred y of -400 + 257 - 202 = -345 is clamped to the screen's top, 0.
    QTest::newRow("window above the top") << QSize(600, 404) << QRect(300, -400, 540, 514) << screen
                                          << QPoint(270, 0);
    // Clamping uses the given screen rectangle, here one starting at x 1920, not the first screen.
    QTest::newRow("second screen") << QSize(600, 315) << QRect(2100, 200, 540, 514) << QRect(1920, 0, 1280, 1024)
                                   << QPoint(2070, 299);
    // The top-left corner, with the title and the close button, stays on it.
    QTest::newRow("larger than the screen") << QSize(1600, 900) << QRect(100, 100, 540, 514)
                                            << QRect(0, 0, 1366, 768) << QPoint(0, 0);
}

void TestDialogs::dialogsCentreOverTheirWindow()
{
    QFETCH(QSize, dialog);
    QFETCH(QRect, over);
    QFETCH(QRect, screen);
    QFETCH(QPoint, topLeft);
    QCOMPARE(DialogPlacement::centredOver(dialog, over, screen), topLeft);
}

// QTEST_MAIN, unlike the GUI-less system tests, since dialogs need a QApplication.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
