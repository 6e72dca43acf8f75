// A screen that cannot grow (a plain Xvfb, as VNC, xrdp and Xephyr servers
// are; run at 1920 x 1080 and 3840 x 2160): the plug-in adds nothing, and
// the GUI thread, not the plug-in, tells the user in their language that
// this desktop cannot add a virtual monitor, with the application's style
// and font, in a box on the screen.
#include "StartupSteps.h"
#include "VirtualMonitor.h"
#include "VirtualMonitorMessage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

namespace {

QString listMonitors()
{
    QProcess p;
    p.start(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

} // namespace

class VirtualMonitorRefusedTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        applyStyle(QStringLiteral("blue"));
        applyApplicationFont();
    }

    void refusedPlugInLeavesMessageForGuiThread_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << QStringLiteral(":/res/res/en.qm")
                            << QStringLiteral(
                                   "This desktop cannot add a virtual monitor: the extended screen is not available.");
        QTest::newRow("zh") << QStringLiteral(":/res/res/zh.qm")
                            << QString::fromUtf8("此桌面无法添加虚拟显示器：扩展屏幕不可用。");
    }

    void refusedPlugInLeavesMessageForGuiThread()
    {
        QFETCH(QString, catalogue);
        QFETCH(QString, expected);
        QTranslator translator;
        QVERIFY(translator.load(catalogue));
        QCoreApplication::installTranslator(&translator);
        const auto removeTranslator = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

        const QString before = listMonitors();
        QVERIFY(before.startsWith(QStringLiteral("Monitors: 1\n")));
        QCOMPARE(virtualMonitorPlugIn(), 0);
        QCOMPARE(listMonitors(), before);
        // The driver is there all the same: the start-up probe finds it.
        QCOMPARE(virtualMonitorPlugOut(), 1);

        QString text;
        QString title;
        QMessageBox::StandardButtons buttons;
        QRect frame;
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QString shot = QDir::temp().filePath(QStringLiteral("no-virtual-monitor-%1-%2x%3.png")
                                                       .arg(QString::fromLatin1(QTest::currentDataTag()))
                                                       .arg(screen.width())
                                                       .arg(screen.height()));
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            text = box->text();
            title = box->windowTitle();
            buttons = box->standardButtons();
            frame = box->frameGeometry();
            box->grab().save(shot);
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(200);
        QVERIFY(showVirtualMonitorMessage());
        QCOMPARE(text, expected);
        QCOMPARE(title, QString());
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY2(screen.contains(frame), qPrintable(shot));
        // Shown once.
        QVERIFY(!showVirtualMonitorMessage());
    }
};

QTEST_MAIN(VirtualMonitorRefusedTest)
#include "tst_virtualmonitor_refused.moc"
