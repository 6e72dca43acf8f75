#include "AboutDialog.h"
#include "DialogConfirm.h"
#include "Toast.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

// The windows measured on a real 1366 x 768 X screen: above the 960 limit,
// so the About box scales, while the toast and the confirmation dialog keep
// their smallest sizes.
class TestUi1366 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void toastSitsLowInTheMiddle();
    void aboutScalesToTheScreen();
    void confirmKeepsItsSmallestSize();
};

void TestUi1366::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768));
}

void TestUi1366::toastSitsLowInTheMiddle()
{
    Toast toast;
    toast.showMessage(QStringLiteral("the hwnd is unavailable"), 60000);
    QVERIFY(QTest::qWaitForWindowExposed(&toast));
    QCOMPARE(toast.geometry(), QRect(508, 478, 350, 50));
    QCOMPARE(toast.findChild<QLabel *>(QStringLiteral("message"))->font().pixelSize(), 25);
}

void TestUi1366::aboutScalesToTheScreen()
{
    AboutDialog about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // 1366 / 1920 of 600 x 404, and of the 20 and 18 px fonts.
    QCOMPARE(about.size(), QSize(426, 287));
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("label_title"))->font().pixelSize(), 14);
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("label_sf_ver"))->font().pixelSize(), 12);
}

void TestUi1366::confirmKeepsItsSmallestSize()
{
    DialogConfirm dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), QSize(300, 150));
}

QTEST_MAIN(TestUi1366)
#include "tst_ui_1366.moc"
