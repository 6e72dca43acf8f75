// The preview window's geometry rules, its side toolbar's hints and the
// preview confirmation dialog, without a receiver.
#include "PreviewConfirmDialog.h"
#include "desktop_preview.h"
#include "desktop_preview_toolbar.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

namespace {

// Looks the named descendant up anywhere under the parent and ends the test run at once if it is
// missing, so a renamed widget fails loudly instead of crashing on a null pointer.
template<typename T>
T *child(const QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace

class TestPreviewLayout : public QObject
{
    Q_OBJECT

    QTranslator english;

private slots:
    // Installed once before any test builds a widget, so the window, toolbar and dialog texts
    // compared below are the English ones.
    void initTestCase()
    {
        QVERIFY(english.load(QStringLiteral(":/res/res/en.qm")));
        QVERIFY(QCoreApplication::installTranslator(&english));
    }

    void normalGeometry_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("geometry");
        // The window keeps 960 x 580 and is centred: (1920 - 960) / 2 = 480 and (1080 - 580) / 2 =
        // 250.
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QRect(480, 250, 960, 580);
        QTest::newRow("1366x768") << QSize(1366, 768) << QRect(203, 94, 960, 580);
        // Smaller than the window: the halves truncate toward zero.
        QTest::newRow("800x600") << QSize(800, 600) << QRect(-80, 10, 960, 580);
        // (801 - 960) / 2 = -159 / 2 gives -79, and (561 - 580) / 2 = -19 / 2 gives -9.
        QTest::newRow("801x561") << QSize(801, 561) << QRect(-79, -9, 960, 580);
    }

    void normalGeometry()
    {
        QFETCH(QSize, screen);
        QTEST(desktop_preview::normalGeometry(screen), "geometry");
    }

    void sidePositions_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("hidden");
        QTest::addColumn<QPoint>("shown");
        QTest::addColumn<QPoint>("arrow");
        const QSize toolbar(75, 365);
        // Hidden, the toolbar sits just past the right edge (x = 960); shown, it is 75 pixels in
        // (960 - 75 = 885); its y is (580 - 365) / 2 = 107 after truncation. The arrow's x is the
        // width less 45.
        QTest::newRow("windowed") << QSize(960, 580) << QPoint(960, 107) << QPoint(885, 107) << QPoint(915, 241);
        QTest::newRow("full screen") << QSize(1920, 1080) << QPoint(1920, 357) << QPoint(1845, 357)
                                     << QPoint(1875, 491);
        QTest::newRow("odd sizes") << QSize(961, 581) << QPoint(961, 108) << QPoint(886, 108) << QPoint(916, 241);
        // (300 - 365) / 2 = -32.5 truncates to -32, so a window lower than the toolbar puts its
        // top above the window.
        QTest::newRow("lower than the toolbar")
            << QSize(300, 300) << QPoint(300, -32) << QPoint(225, -32) << QPoint(255, 101);
    }

    void sidePositions()
    {
        QFETCH(QSize, window);
        const QSize toolbar(75, 365);
        QTEST(desktop_preview::toolbarHiddenPos(window, toolbar), "hidden");
        QTEST(desktop_preview::toolbarShownPos(window, toolbar), "shown");
        QTEST(desktop_preview::arrowButtonPos(window), "arrow");
    }

    // Rows expect the button 42 pixels in from the right edge in both states: at y = 50 when
    // windowed, below the title band, and at y = 10 in full screen.
    void resizeButtonPos()
    {
        QCOMPARE(desktop_preview::resizeButtonPos(960, false), QPoint(918, 50));
        QCOMPARE(desktop_preview::resizeButtonPos(1920, true), QPoint(1878, 10));
    }

    void windowForm()
    {
        desktop_preview preview;
        QCOMPARE(preview.windowTitle(), QStringLiteral("Castwell"));
        QVERIFY(preview.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!(preview.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!preview.isVisible());
        QCOMPARE(child<QLabel>(preview, "imageLabel")->text(), QStringLiteral("Loading..."));
        QCOMPARE(child<QLabel>(preview, "label_2")->text(), QStringLiteral("Castwell"));
        QCOMPARE(child<QPushButton>(preview, "btn_resize")->size(), QSize(32, 32));
        // Asked for 75 x 320, held at its minimum.
        QCOMPARE(child<desktop_preview_toolbar>(preview, "desktop_preview_toolbar")->size(), QSize(75, 365));
        // The offscreen platform's 800 x 600 screen.
        QCOMPARE(preview.geometry(), desktop_preview::normalGeometry(QSize(800, 600)));
    }

    void toolbarHints_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("hint");
        QTest::addColumn<bool>("shown");
        // The hints are single bits (1, 2, 4, 8, 16), and a hidden button still emits its hint
        // when clicked in code.
        QTest::newRow("close") << "btnClose" << 8 << true;
        QTest::newRow("home") << "btnHome" << 2 << true;
        QTest::newRow("back") << "btnBack" << 1 << true;
        QTest::newRow("mirror") << "btnMirror" << 16 << false;
        QTest::newRow("whiteboard") << "btnBoardPage" << 4 << false;
    }

    void toolbarHints()
    {
        QFETCH(QString, button);
        QFETCH(int, hint);
        desktop_preview_toolbar toolbar;
        // Without show every child button would report itself invisible, since isVisible needs
        // visible ancestors, and the "shown" column could not be checked.
        toolbar.show();
        QSignalSpy clicked(&toolbar, &desktop_preview_toolbar::onMenuClicked);
        auto *pushButton = child<QPushButton>(toolbar, qPrintable(button));
        QTEST(pushButton->isVisible(), "shown");
        pushButton->click();
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toInt(), hint);
    }

    void toolbarIgnoresOtherSenders()
    {
        desktop_preview_toolbar toolbar;
        QSignalSpy clicked(&toolbar, &desktop_preview_toolbar::onMenuClicked);
        QPushButton stranger;
        // A click from a button outside the toolbar and a call with no sender at all must both go
        // unanswered, so onClicked has to act on its sender and not merely on being called.
        connect(&stranger, SIGNAL(clicked()), &toolbar, SLOT(onClicked()));
        stranger.click();
        QMetaObject::invokeMethod(&toolbar, "onClicked");
        QCOMPARE(clicked.size(), 0);
    }

    void confirmMetrics_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("font");
        // Each row agrees with the 1920 form scaled by side / 1920 and truncated; for 1280 that
        // gives 600 x 315 to 400 x 210 and 22 to 14.67, which becomes 14.
        QTest::newRow("1920") << 1920 << QSize(600, 315) << 22;
        QTest::newRow("2560") << 2560 << QSize(800, 420) << 29;
        // Scaled down below the form's size once S is above 960.
        QTest::newRow("1280") << 1280 << QSize(400, 210) << 14;
        // 961 gives 300.3 x 157.6 and a font of 11.01, truncated to 300 x 157 and 11.
        QTest::newRow("961") << 961 << QSize(300, 157) << 11;
        QTest::newRow("960 keeps the form") << 960 << QSize(600, 315) << 22;
        QTest::newRow("800") << 800 << QSize(600, 315) << 22;
    }

    void confirmMetrics()
    {
        QFETCH(int, side);
        const PreviewConfirmDialog::Metrics metrics = PreviewConfirmDialog::metricsFor(side);
        QTEST(metrics.size, "size");
        QTEST(metrics.fontPixelSize, "font");
    }

    // On the offscreen platform's 800-wide screen the dialog gets the 600 x 315 size and 22-pixel
    // font that the 800 row of confirmMetrics expects.
    void confirmDialog()
    {
        PreviewConfirmDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Castwell"));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        // A translucent, frameless, always-on-top window, so the form's own background shape is
        // all that shows.
        QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(dialog.size(), QSize(600, 315));
        auto *tip = child<QLabel>(dialog, "label_tip");
        QCOMPARE(tip->text(), QStringLiteral("Please disconnect the screen cast before performing the TV mirror"));
        QCOMPARE(child<QPushButton>(dialog, "btn_ok")->text(), QStringLiteral("Disconnect"));
        QCOMPARE(child<QPushButton>(dialog, "btn_cancel")->text(), QStringLiteral("Cancel"));
        for (const char *name : {"label_tip", "btn_ok", "btn_cancel"}) {
            const QFont font = child<QWidget>(dialog, name)->font();
            QCOMPARE(font.pixelSize(), 22);
            QCOMPARE(font.weight(), int(QFont::Normal));
            QCOMPARE(font.family(), QStringLiteral("微软雅黑"));
        }
    }

    void confirmButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("okSignals");
        // Either button closes the dialog with a single finished signal; only OK also emits
        // btnOKClickedSingal, and Cancel rejects.
        QTest::newRow("ok") << "btn_ok" << int(QDialog::Accepted) << 1;
        QTest::newRow("cancel") << "btn_cancel" << int(QDialog::Rejected) << 0;
    }

    void confirmButtons()
    {
        QFETCH(QString, button);
        PreviewConfirmDialog dialog;
        QSignalSpy ok(&dialog, &PreviewConfirmDialog::btnOKClickedSingal);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        child<QPushButton>(dialog, qPrintable(button))->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(finished.size(), 1);
        QTEST(finished.first().first().toInt(), "result");
        QTEST(int(ok.size()), "okSignals");
    }
};

// A full QApplication, since these tests build widgets.
QTEST_MAIN(TestPreviewLayout)
#include "tst_previewlayout.moc"
