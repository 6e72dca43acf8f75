// Every reason a cast cannot capture the screen, and the notices of a cast
// without sound, in English and in Chinese, shown in the message box as the
// main window shows them, on a real X screen
// (run at 1920 x 1080, 1366 x 768 and 3840 x 2160) with the application's
// style sheet and font: the whole text fits its label, and the box fits
// the screen.
#include "BrivanoMainWindow.h"
#include "CaptureFailureText.h"
#include "KSWindowsSDK.h"
#include "StartupSteps.h"
#include "messageBox.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTranslator>
#include <QtTest>

namespace {
// Not capture failures: the rows of the notices of a cast without sound (no
// encoder, no sound server).
constexpr int NoSound = -100;
constexpr int NoSoundServer = -101;
} // namespace

class TestFailureMessage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        applyStyle(QStringLiteral("blue"));
        applyApplicationFont();
    }

    void wholeTextFits_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<int>("failure");
        const QList<QPair<const char *, int>> failures{{"no display", CAPTURE_NO_DISPLAY},
                                                       {"black only", CAPTURE_BLACK_ONLY},
                                                       {"no portal", CAPTURE_NO_PORTAL},
                                                       {"refused", CAPTURE_REFUSED},
                                                       {"no virtual monitor", CAPTURE_NO_VIRTUAL_MONITOR},
                                                       {"other", -1},
                                                       {"no sound", NoSound},
                                                       {"no sound server", NoSoundServer}};
        for (const char *language : {"en", "zh"}) {
            for (const auto &[name, failure] : failures)
                QTest::addRow("%s %s", language, name)
                    << QStringLiteral(":/res/res/%1.qm").arg(QLatin1String(language)) << failure;
        }
    }

    void wholeTextFits()
    {
        QFETCH(QString, catalogue);
        QFETCH(int, failure);
        QTranslator translator;
        QVERIFY(translator.load(catalogue));
        QCoreApplication::installTranslator(&translator);
        const QString text = failure == NoSound           ? BrivanoMainWindow::noSoundText()
            : failure == NoSoundServer                    ? BrivanoMainWindow::noSoundServerText()
                                                          : captureFailureText(failure);
        // The catalogue's own text, not the key shown as written.
        QVERIFY(text.contains(QChar(0x3002)) != catalogue.endsWith(QLatin1String("en.qm")));

        QPointer<messageBox> box(new messageBox);
        box->setText(text);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        auto *label = box->findChild<QLabel *>(QStringLiteral("label_middle"));
        QCOMPARE(label->text(), text);
        const QRect room = label->contentsRect();
        const QRect need = label->fontMetrics().boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, text);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QString shot = QDir::temp().filePath(
            QStringLiteral("failure-%1-%2x%3.png")
                .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')))
                .arg(screen.width())
                .arg(screen.height()));
        box->grab().save(shot);
        QVERIFY2(need.width() <= room.width() && need.height() <= room.height(),
                 qPrintable(QStringLiteral("text %1x%2 in %3x%4 (%5)")
                                .arg(need.width())
                                .arg(need.height())
                                .arg(room.width())
                                .arg(room.height())
                                .arg(shot)));
        QVERIFY2(screen.contains(box->frameGeometry()), qPrintable(shot));
        delete box;
        QCoreApplication::removeTranslator(&translator);
    }
};

QTEST_MAIN(TestFailureMessage)
#include "tst_failuremessage.moc"
