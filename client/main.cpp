#include "BrivanoMainWindow.h"
#include "CrashHandler.h"
#include "DataFolder.h"
#include "LoggingSetup.h"
#include "NetWorkDetailRunnable.h"
#include "QsLog.h"
#include "QuitOnSignal.h"
#include "SavedAudioState.h"
#include "SingleApplication.h"
#include "StartupSteps.h"
#include "VirtualMonitor.h"

#include <QApplication>
#include <QThread>
#include <QThreadPool>

namespace {

// Unplugging the virtual monitor doubles as the test for the display driver.
void installDisplayDriverIfMissing()
{
    if (virtualMonitorPlugOut() != 0) {
        QLOG_DEBUG() << "Virtual Display driver ready.";
        return;
    }
    // No installer exists for this platform: the missing driver is only
    // reported, and the extended screen stays unavailable.
    QLOG_DEBUG() << "Install Virtual Display driver...";
    QLOG_WARN() << "Virtual Display driver unavailable: no virtual monitor can be added on this display";
}

// Another start of the program greeted this one: bring the window forward.
void showRunningInstance(QWidget &window)
{
    window.raise();
    window.activateWindow();
    window.showNormal();
    QLOG_DEBUG() << "PinewickClient already start..." << QThread::currentThreadId();
}

} // namespace

int main(int argc, char *argv[])
{
    CrashHandler::install();
    SingleApplication app(argc, argv, false, SingleApplication::UserOnly, 100);
    QApplication::setQuitOnLastWindowClosed(false);
    QuitOnSignal quitOnSignal;
    applyStyle(QStringLiteral("blue"));
    loadTranslation();
    applyApplicationFont();
    QApplication::setApplicationName(QStringLiteral("BrivanoClient"));
    CrashHandler::setReportFolder(dataFolderPath());

    setupLogging();
    QLOG_INFO() << QString(72, QLatin1Char('*')).toLatin1().constData();
    QLOG_INFO() << "BrivanoClient Start";

    installDisplayDriverIfMissing();
    logSystemInfo();
    QThreadPool::globalInstance()->start(new NetWorkDetailRunnable, 0);
    logStartupReport();
    // A cast that ended abnormally may have left the sound output switched.
    SavedAudioState::restoreLeftOver(dataFolderPath() + QLatin1Char('/') + QLatin1String(SavedAudioState::FileName));

    int result = 0;
    {
        BrivanoMainWindow window(nullptr);
        window.show();
        window.centerOnScreen();
        QObject::connect(&app, &SingleApplication::instanceStarted, &window,
                         [&window] { showRunningInstance(window); });
        result = app.exec();
    }

    QThreadPool::globalInstance()->waitForDone(NetWorkDetailRunnable::TimeoutMs + 1000);
    flushLogging();
    return result;
}
