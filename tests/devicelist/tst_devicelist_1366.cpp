// The device list and the password dialog on a real 1366 x 768 X screen:
// above the 960 limit, so both take their sizes from the screen.
#include "BrivanoPasswordDialog.h"
#include "KestroDeviceItemWidget.h"
#include "KestroDeviceListView.h"
#include "PasswordEntry.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace passwordentry;

class TestDeviceList1366 : public QObject
{
    Q_OBJECT

private slots:
    // Every expected number below is derived from a 1366 x 768 primary screen, so the suite stops
    // here on any other screen rather than failing later on sizes.
    void initTestCase() { QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768)); }

    void rowsScaleToTheScreen()
    {
        KestroDeviceListView view;
        DeviceInfo info;
        // Forty of a wide letter, so the name cannot fit in the row and must be elided.
        info.name = QString(40, QLatin1Char('W'));
        info.ip = QStringLiteral("192.168.1.20");
        view.updateDevices(new QList<DeviceInfo>{info});
        view.resize(335, 171);
        view.show();
        // Sizes and elision are read only once the window is exposed on the real screen.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.item(0)->sizeHint(), QSize(56, 56));
        auto *row = qobject_cast<KestroDeviceItemWidget *>(view.itemWidget(view.item(0)));
        const QLabel *name = row->findChild<QLabel *>(QStringLiteral("name"));
        QCOMPARE(name->font().pixelSize(), 15);
        QCOMPARE(row->findChild<QPushButton *>(QStringLiteral("btnConnect"))->font().pixelSize(), 15);
        QVERIFY(name->text().endsWith(QChar(0x2026)));
        // Elided to the scaled limit: one more letter would not fit.
        const QFontMetrics metrics(name->font());
        const int shown = metrics.horizontalAdvance(name->text());
        // The shown text, ellipsis included, must fit in 220 px and fall short of it by less than
        // one W, so the cut is made at the limit and not earlier.
        QVERIFY2(shown <= 220 && shown > 220 - metrics.horizontalAdvance(QLatin1Char('W')),
                 qPrintable(QString::number(shown)));
    }

    void passwordDialogScalesAndCentres()
    {
        BrivanoPasswordDialog dialog;
        QRect geometry;
        int digitFont = 0;
        ModalDriver driver([&] {
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            geometry = dialog.geometry();
            // This is read inside the driver's callback while the dialog is up; the closing click
            // then lets showDialog return false.
            digitFont = dialog.findChild<QLabel *>(QStringLiteral("label_1"))->font().pixelSize();
            clickClose(&dialog);
        });
        QVERIFY(!dialog.showDialog(QStringLiteral("127.0.0.1")));
        // 1366 / 1920 of 600 x 404, centred with truncating halves.
        QCOMPARE(geometry, QRect((1366 - 426) / 2, (768 - 287) / 2, 426, 287));
        // 22 * 1366 / 1920 = 15.65, truncated to 15 like the sizes above.
        QCOMPARE(digitFont, 15);
    }
};

QTEST_MAIN(TestDeviceList1366)
#include "tst_devicelist_1366.moc"
