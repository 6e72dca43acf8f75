#include "PaintRecorder.h"
#include "Rotate_Widget.h"

#include <QtMath>
#include <QtTest>

namespace {

// The rotation of a draw's transform in whole degrees, 0 to 359.
int degrees(const QTransform &transform)
{
    const int turned = qRound(qRadiansToDegrees(qAtan2(transform.m12(), transform.m11())));
    return (turned % 360 + 360) % 360;
}

// The pixmap draws of one render of the spinner.
QVector<PaintRecorder::PixmapDraw> renderOnce(QWidget &spinner)
{
    PaintRecorder recorder(spinner.size());
    spinner.render(&recorder);
    return recorder.pixmapDraws();
}

// The angle one render of the spinner drew at.
int renderedAngle(QWidget &spinner)
{
    return degrees(renderOnce(spinner).value(0).transform);
}

} // namespace

class TestSpinner : public QObject
{
    Q_OBJECT

private slots:
    void drawsPictureFittedAndCentred_data();
    void drawsPictureFittedAndCentred();
    void everyPaintAdvancesTheSharedAngle();
    void turnsWhileVisible();
};

void TestSpinner::drawsPictureFittedAndCentred_data()
{
    QTest::addColumn<QSize>("widgetSize");
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QPointF>("centre");

    // The square picture fits into one pixel less than the widget each way.
    QTest::newRow("90x60") << QSize(90, 60) << QSize(59, 59) << QPointF(45, 30);
    QTest::newRow("91x91") << QSize(91, 91) << QSize(90, 90) << QPointF(45, 45);
    QTest::newRow("41x100") << QSize(41, 100) << QSize(40, 40) << QPointF(20, 50);
}

void TestSpinner::drawsPictureFittedAndCentred()
{
    QFETCH(QSize, widgetSize);
    QFETCH(QSize, pictureSize);
    QFETCH(QPointF, centre);

    QWidget owner;
    Rotate_Widget spinner(&owner);
    QVERIFY(!spinner.isWindow());
    spinner.resize(widgetSize);

    const QVector<PaintRecorder::PixmapDraw> draws = renderOnce(spinner);
    QCOMPARE(draws.size(), 1);
    const PaintRecorder::PixmapDraw &draw = draws.first();
    QCOMPARE(draw.pixmapSize, pictureSize);
    QCOMPARE(draw.target.size(), QSizeF(pictureSize));
    QCOMPARE(draw.target.topLeft(), QPointF(-(pictureSize.width() / 2), -(pictureSize.height() / 2)));
    QCOMPARE(QPointF(draw.transform.dx(), draw.transform.dy()), centre);
    QVERIFY(draw.smooth);

    // A new size rebuilds the picture.
    spinner.resize(200, 150);
    QCOMPARE(renderOnce(spinner).value(0).pixmapSize, QSize(149, 149));
}

void TestSpinner::everyPaintAdvancesTheSharedAngle()
{
    QWidget owner;
    Rotate_Widget first(&owner);
    Rotate_Widget second(&owner);
    first.resize(90, 60);
    second.resize(40, 40);

    // Forty paints, alternating between the spinners: a full turn and more,
    // 10 degrees per paint whichever spinner paints.
    int previous = renderedAngle(first);
    for (int i = 0; i < 40; ++i) {
        Rotate_Widget &spinner = i % 2 ? first : second;
        const int now = renderedAngle(spinner);
        QCOMPARE((now - previous + 360) % 360, 10);
        previous = now;
    }
}

void TestSpinner::turnsWhileVisible()
{
    QWidget owner;
    owner.resize(200, 200);
    Rotate_Widget spinner(&owner);
    spinner.setGeometry(10, 10, 90, 60);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    // Between two of our renders the spinner's own clock has repainted it.
    bool repainted = false;
    int previous = renderedAngle(spinner);
    for (int waited = 0; !repainted && waited < 10000; waited += 50) {
        QTest::qWait(50);
        const int now = renderedAngle(spinner);
        repainted = (now - previous + 360) % 360 != 10;
        previous = now;
    }
    QVERIFY(repainted);
}

QTEST_MAIN(TestSpinner)
#include "tst_spinner.moc"
