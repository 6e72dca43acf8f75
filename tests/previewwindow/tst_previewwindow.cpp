// The preview window against the simulated receiver on a 1920 x 1080
// screen: pictures in place of the main window, clicks and drags as touches
// in the receiver's 1280 x 720 space, title-band window drags, the side
// toolbar's keys and slide, closing that only stops, and a window that stays
// responsive whatever size a picture claims.
#include "LogCapture.h"
#include "PreviewFixture.h"
#include "desktop_preview_toolbar.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

using F = PreviewFixture;

namespace {

// The test process's peak resident memory in MiB.
qint64 peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("VmHWM:\\s*(\\d+) kB")).match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() / 1024 : -1;
}

// The longest time the GUI thread's event loop went without running a
// timer of 20 ms, from construction on.
class LoopStall : public QObject
{
public:
    LoopStall()
    {
        since.start();
        connect(&tick, &QTimer::timeout, this, [this] {
            longest = qMax(longest, since.restart());
        });
        tick.start(20);
    }
    qint64 longestMs() { return qMax(longest, since.elapsed()); }

private:
    QTimer tick;
    QElapsedTimer since;
    qint64 longest = 0;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr int SanitizedFactor = 3;
#else
constexpr int SanitizedFactor = 1;
#endif

} // namespace

class TestPreviewWindow : public QObject
{
    Q_OBJECT

    QTranslator english;
    QSharedPointer<LogCapture> log;

private slots:
    void initTestCase()
    {
        QVERIFY(english.load(QStringLiteral(":/res/res/en.qm")));
        QVERIFY(QCoreApplication::installTranslator(&english));
        log = LogCapture::install();
    }

    void init() { log->clear(); }

    void picturesShowInPlaceOfTheMainWindow()
    {
        F f;
        // Larger than the picture area, which must still not grow.
        QVERIFY(f.start({"--preview", "1280x720"}));
        QVERIFY(f.preview.isVisible() && f.preview.isPreviewing());
        QVERIFY(!f.mainWindow.isVisible());
        QCOMPARE(f.preview.geometry(), QRect(480, 250, 960, 580));
        QCOMPARE(f.imageLabel()->geometry(), QRect(0, 40, 960, 540));
        // Decoded at the label's size, not the picture's.
        QTRY_COMPARE_WITH_TIMEOUT(f.imageLabel()->pixmap(Qt::ReturnByValue).size(), QSize(960, 540), 5000);
        QCOMPARE(f.preview.size(), QSize(960, 580));
        QCOMPARE(f.imageLabel()->size(), QSize(960, 540));

        // A second start while running reuses both workers.
        f.preview.startPreview(f.sim->bindAddress());
        QTest::qWait(300);
        QCOMPARE(f.sim->records("text", "connect").size(), 1);

        f.preview.showImage(QImage());
        QVERIFY(!f.imageLabel()->pixmap(Qt::ReturnByValue).isNull());
        QImage shown(24, 12, QImage::Format_RGB32);
        shown.fill(Qt::magenta);
        f.preview.showImage(shown);
        QCOMPARE(f.imageLabel()->pixmap(Qt::ReturnByValue).toImage(), shown);

        f.preview.stopPreview();
        QVERIFY(!f.preview.isVisible() && !f.preview.isPreviewing());
        QVERIFY(f.mainWindow.isVisible());
        QCOMPARE(f.imageLabel()->text(), QStringLiteral("Loading..."));
        QVERIFY(f.imageLabel()->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(f.sim->waitForRecords("text", "disconnect"));
        const int requests = f.sim->records("discovery", "capture-request").size();
        QTest::qWait(400);
        QCOMPARE(f.sim->records("discovery", "capture-request").size(), requests);
        QCOMPARE(log->matching(QStringLiteral("desktop_preview::startPreview")).size(), 2);
        QCOMPARE(log->matching(QStringLiteral("desktop_preview::stopPreview")).size(), 1);
    }

    // Pictures of a few hundred bytes that claim to be huge, one for every
    // capture request: decoding one on the GUI thread held it for many
    // seconds and a gigabyte, and the close button went unhandled for
    // minutes. Now they are refused in the loader's thread from their
    // header, and the window's event loop keeps running.
    void hugeDeclaredPicturesLeaveTheWindowResponsive_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::newRow("8000x8000") << QStringLiteral("8000x8000");
        QTest::newRow("16000x16000") << QStringLiteral("16000x16000");
    }

    void hugeDeclaredPicturesLeaveTheWindowResponsive()
    {
        QFETCH(QString, declared);
        F f;
        f.sim = std::make_unique<ReceiverSimulator>();
        QVERIFY2(f.sim->start({"--preview-declared", declared}), qPrintable(f.sim->output()));
        QElapsedTimer clock;
        clock.start();
        LoopStall stall;
        f.preview.startPreview(f.sim->bindAddress());
        QVERIFY(QTest::qWaitForWindowExposed(&f.preview));
        QVERIFY(f.sim->waitForRecords("preview", "picture", 10, 10000));
        // Through the event loop, as a click on the close button comes.
        QElapsedTimer stopping;
        stopping.start();
        QMetaObject::invokeMethod(&f.preview, "on_btn_close_clicked", Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(!f.preview.isPreviewing(), 30000);
        const qint64 stopMs = stopping.elapsed();
        QVERIFY(!f.preview.isVisible());
        const qint64 stallMs = stall.longestMs();
        const qint64 peakMiB = peakMemoryMiB();
        qInfo("%s: %d pictures in %lld ms, longest event-loop stall %lld ms, close %lld ms, peak memory %lld MiB",
              qPrintable(declared), f.sim->records("preview", "picture").size(), clock.elapsed(), stallMs, stopMs,
              peakMiB);
        // Slack for a loaded machine; one decoded picture takes seconds.
        QVERIFY2(stallMs < 1500 * SanitizedFactor, qPrintable(QString::number(stallMs)));
        QVERIFY2(stopMs < 1500 * SanitizedFactor, qPrintable(QString::number(stopMs)));
        // One such picture decoded is 244 MiB (8000 x 8000) or 977 MiB.
        QVERIFY2(peakMiB < 200 * SanitizedFactor, qPrintable(QString::number(peakMiB)));
        QCOMPARE(f.imageLabel()->text(), QStringLiteral("Loading..."));
        // Ten refusals within two seconds or so: a line a second at most.
        const int lines = log->matching(QStringLiteral("Preview picture refused: declared size")).size();
        QVERIFY2(lines >= 1 && lines <= clock.elapsed() / 1000 + 1, qPrintable(QString::number(lines)));
    }

    void clicksBecomeTouchesBelowTheTitleBand()
    {
        F f;
        QVERIFY(f.start());
        f.press({480, 310});
        f.moveTo({490, 310});
        f.moveTo({500, 310});
        f.release({500, 310});
        // The band ends at y = 40; y = 39 drags the window instead.
        f.press({0, 40});
        f.release({0, 40});
        f.press({300, 39});
        f.release({300, 39});
        QVERIFY(f.drain(5));
        QTest::qWait(100);
        QCOMPARE(f.receivedWithoutMoves(), (QList<QByteArray>{F::touch(0, 640, 360), F::touch(1, 666, 360),
                                                              F::touch(0, 0, 0), F::touch(1, 0, 0), F::Home}));
        QVERIFY(f.received().contains(F::touch(2, 666, 360)));
    }

    void titleBandDragsTheWindow()
    {
        F f;
        QVERIFY(f.start());
        f.press({100, 20});
        f.moveTo({150, 30});
        QCOMPARE(f.preview.pos(), QPoint(530, 260));
        // Still a drag when the pointer runs ahead of the window.
        f.moveTo({160, 50});
        QCOMPARE(f.preview.pos(), QPoint(590, 290));
        f.release({160, 50});
        QVERIFY(f.drain(1));
        QTest::qWait(100);
        QCOMPARE(f.received(), QList<QByteArray>{F::Home});
    }

    void touchDragIntoTheTitleBandStaysATouch()
    {
        F f;
        QVERIFY(f.start());
        f.press({480, 310});
        f.moveTo({480, 200});
        f.moveTo({480, 20});
        f.release({480, 20});
        QVERIFY(f.drain(3));
        QTest::qWait(100);
        QCOMPARE(f.preview.pos(), QPoint(480, 250));
        // 20 pixels above the picture, and the finger is lifted there.
        QVERIFY(f.received().contains(F::touch(2, 640, -26)));
        QCOMPARE(f.receivedWithoutMoves(),
                 (QList<QByteArray>{F::touch(0, 640, 360), F::touch(1, 640, -26), F::Home}));
    }

    void toolbarKeysAndSlide()
    {
        F f;
        QVERIFY(f.start());
        auto *arrow = f.child<QPushButton>("arrowButton");
        auto *toolbar = f.child<desktop_preview_toolbar>("desktop_preview_toolbar");
        QVERIFY(arrow->isVisible() && !toolbar->isVisible());
        QCOMPARE(arrow->geometry(), QRect(915, 241, 45, 99));

        QTest::mouseClick(arrow, Qt::LeftButton);
        QVERIFY(toolbar->isVisible() && !arrow->isVisible());
        QTRY_COMPARE(toolbar->pos(), QPoint(885, 107));

        QTest::mouseClick(f.child<QPushButton>("btnBack"), Qt::LeftButton);
        QTest::mouseClick(f.child<QPushButton>("btnHome"), Qt::LeftButton);
        QVERIFY(f.sim->waitForRecords("text", "message", 2));
        QCOMPARE(f.received(), (QList<QByteArray>{F::Back, F::Home}));

        QTest::mouseClick(f.child<QPushButton>("btnClose"), Qt::LeftButton);
        QTRY_VERIFY(arrow->isVisible());
        QCOMPARE(toolbar->pos(), QPoint(960, 107));
        QVERIFY(toolbar->isVisible());
        QCOMPARE(log->matching(QStringLiteral("Menu clicked  8 ")).size(), 1);

        // Any resize folds the toolbar back to the arrow.
        QTest::mouseClick(arrow, Qt::LeftButton);
        f.preview.resize(1000, 600);
        QTRY_VERIFY(!toolbar->isVisible() && arrow->isVisible());
        QCOMPARE(arrow->pos(), QPoint(955, 251));
    }

    void closingOnlyStopsAndHides()
    {
        F f;
        QVERIFY(f.start());
        // From full screen; with no window manager here nothing resizes the
        // window on the way out, so the title bar must follow the state.
        QTest::mouseClick(f.child<QPushButton>("btn_resize"), Qt::LeftButton);
        QVERIFY(!f.child<QWidget>("widget_preview_title")->isVisible());
        QTest::mouseClick(f.child<QPushButton>("btn_close"), Qt::LeftButton);
        QVERIFY(!f.preview.isVisible() && !f.preview.isPreviewing());
        QVERIFY(f.mainWindow.isVisible());
        QVERIFY(f.sim->waitForRecords("text", "disconnect"));
        // And the window is there for the next preview.
        f.preview.startPreview(f.sim->bindAddress());
        QVERIFY(f.sim->waitForRecords("text", "connect", 2));
        QVERIFY(f.preview.isVisible() && !f.mainWindow.isVisible());
        QVERIFY(f.child<QWidget>("widget_preview_title")->isVisible());
        QCOMPARE(f.child<QPushButton>("btn_resize")->pos(), QPoint(918, 50));
    }

    void touchesAndKeysWithoutAPreviewAreDropped()
    {
        F f;
        f.preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.preview));
        f.press({480, 310});
        f.release({480, 310});
        f.preview.onMenuClicked(desktop_preview_toolbar::HintBack);
        QCOMPARE(log->matching(QStringLiteral("Menu clicked  1 ")).size(), 1);
        QVERIFY(log->matching(QStringLiteral("MIRRORTOUCHEVENT")).isEmpty());
        QVERIFY(log->matching(QStringLiteral("KEYEVENT")).isEmpty());
        // Nor are they kept for the next preview.
        f.preview.hide();
        QVERIFY(f.start());
        QVERIFY(f.drain(1));
        QTest::qWait(100);
        QCOMPARE(f.received(), QList<QByteArray>{F::Home});
    }

    void pressAfterALostReleaseIsATouch()
    {
        F f;
        QVERIFY(f.start());
        // A title-band press whose release went elsewhere.
        f.press({100, 20});
        f.press({480, 310});
        f.moveTo({500, 330});
        f.release({500, 330});
        QVERIFY(f.drain(3));
        QTest::qWait(100);
        QCOMPARE(f.preview.pos(), QPoint(480, 250));
        QCOMPARE(f.receivedWithoutMoves(),
                 (QList<QByteArray>{F::touch(0, 640, 360), F::touch(1, 666, 386), F::Home}));
    }
};

QTEST_MAIN(TestPreviewWindow)
#include "tst_previewwindow.moc"
