// The preview window in and out of full screen, on Qt's offscreen platform,
// whose one 800 x 600 screen a full-screen window really fills (the test X
// server has no window manager to do it), and the pictures with it.
#include "PreviewFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using F = PreviewFixture;

class TestPreviewFullScreen : public QObject
{
    Q_OBJECT

    const QRect screen{0, 0, 800, 600};

private slots:
    void touchesCoverTheWholeScreen()
    {
        F f;
        QVERIFY(f.start());
        auto *resize = f.child<QPushButton>("btn_resize");
        QCOMPARE(resize->pos(), QPoint(918, 50));
        QTest::mouseClick(resize, Qt::LeftButton);
        QVERIFY(f.preview.isFullScreen());
        QTRY_COMPARE(f.preview.geometry(), screen);
        QVERIFY(!f.child<QWidget>("widget_preview_title")->isVisible());
        QTRY_COMPARE(f.imageLabel()->geometry(), screen);
        QCOMPARE(resize->pos(), QPoint(758, 10));
        QVERIFY(resize->styleSheet().contains(QLatin1String("menu_normal.png")));
        QCOMPARE(f.child<QPushButton>("arrowButton")->pos(), QPoint(755, 251));

        // No title band now: y counts from the screen's top.
        f.press({480, 310});
        f.release({480, 310});
        f.press({480, 10});
        f.release({480, 10});
        QVERIFY(f.drain(5));
        QCOMPARE(f.received(), (QList<QByteArray>{F::touch(0, 768, 372), F::touch(1, 768, 372), F::touch(0, 768, 12),
                                                  F::touch(1, 768, 12), F::Home}));
    }

    // The loader decodes at the label's size, which full screen changes.
    void picturesFollowTheLabelsSize()
    {
        F f;
        QVERIFY(f.start({"--preview", "1280x720"}));
        const auto pictureSize = [&] { return f.imageLabel()->pixmap(Qt::ReturnByValue).size(); };
        QTRY_COMPARE_WITH_TIMEOUT(pictureSize(), QSize(960, 540), 5000);
        auto *resize = f.child<QPushButton>("btn_resize");
        QTest::mouseClick(resize, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(pictureSize(), screen.size(), 5000);
        QTest::mouseClick(resize, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(pictureSize(), QSize(960, 540), 5000);
    }

    void leavingRecentresEvenAfterAMove()
    {
        F f;
        QVERIFY(f.start());
        f.preview.move(100, 100);
        auto *resize = f.child<QPushButton>("btn_resize");
        QTest::mouseClick(resize, Qt::LeftButton);
        QTRY_COMPARE(f.preview.geometry(), screen);
        QTest::mouseClick(resize, Qt::LeftButton);
        QVERIFY(!f.preview.isFullScreen());
        QVERIFY(f.child<QWidget>("widget_preview_title")->isVisible());
        QTRY_COMPARE(f.preview.geometry(), desktop_preview::normalGeometry(screen.size()));
        QCOMPARE(resize->pos(), QPoint(918, 50));
        QVERIFY(resize->styleSheet().contains(QLatin1String("menu_fullscreen.png")));
    }

    void closedInFullScreenTheNextPreviewIsWindowed()
    {
        F f;
        QVERIFY(f.start());
        QTest::mouseClick(f.child<QPushButton>("btn_resize"), Qt::LeftButton);
        QTRY_COMPARE(f.preview.geometry(), screen);
        QVERIFY(!f.preview.close());
        QVERIFY(!f.preview.isVisible() && f.mainWindow.isVisible());

        f.preview.startPreview(f.sim->bindAddress());
        QVERIFY(f.sim->waitForRecords("text", "connect", 2));
        QVERIFY(!f.preview.isFullScreen());
        QVERIFY(f.child<QWidget>("widget_preview_title")->isVisible());
        QCOMPARE(f.child<QPushButton>("btn_resize")->pos().y(), 50);
        // A click in the title band drags again instead of touching.
        f.press({300, 20});
        f.release({300, 20});
        QVERIFY(f.drain(1));
        QCOMPARE(f.received(), QList<QByteArray>{F::Home});
    }
};

QTEST_MAIN(TestPreviewFullScreen)
#include "tst_previewfullscreen.moc"
