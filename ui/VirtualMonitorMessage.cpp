/*
 * Takes the pending virtual-monitor message and shows it in a modal box, but only on the GUI
 * thread.
 */
#include "VirtualMonitorMessage.h"

#include "QsLog.h"
#include "VirtualMonitor.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

bool showVirtualMonitorMessage()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // This check runs before the message is taken, so a call from another thread, or before an
    // application exists, leaves the message for a later call.
    if (!app || QThread::currentThread() != app->thread()) {
        QLOG_WARN() << "showVirtualMonitorMessage called off the GUI thread; the message stays pending";
        return false;
    }
    const QString text = takeVirtualMonitorMessage();
    // An empty text means no message is pending.
    if (text.isEmpty())
        return false;
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
    box.exec();
    return true;
}
