// A screen that cannot grow: the driver refuses the plug-in, and the GUI
// thread, not the plug-in, shows the driver's message.
#include "VirtualMonitor.h"
#include "VirtualMonitorMessage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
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
    void refusedPlugInLeavesMessageForGuiThread()
    {
        const QString before = listMonitors();
        QVERIFY(before.startsWith(QStringLiteral("Monitors: 1\n")));
        QCOMPARE(virtualMonitorPlugIn(), 0);
        QCOMPARE(listMonitors(), before);
        // The driver is there all the same: the start-up probe finds it.
        QCOMPARE(virtualMonitorPlugOut(), 1);

        QString text;
        QString title;
        QMessageBox::StandardButtons buttons;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text();
            title = box->windowTitle();
            buttons = box->standardButtons();
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(20);
        QVERIFY(showVirtualMonitorMessage());
        QCOMPARE(text, QString::fromUtf8("驱动未注入到显卡驱动"));
        QCOMPARE(title, QString());
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // Shown once.
        QVERIFY(!showVirtualMonitorMessage());
    }
};

QTEST_MAIN(VirtualMonitorRefusedTest)
#include "tst_virtualmonitor_refused.moc"
