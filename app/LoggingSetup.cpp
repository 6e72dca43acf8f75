/*
 * Configures the shared log hub so that every level from Trace up goes to the debug output and to
 * a size-rotated file. flushLogging drains the queue for at most two seconds.
 */
#include "LoggingSetup.h"

#include "DataFolder.h"
#include "DebugOutputDestination.h"
#include "FileDestination.h"
#include "LogHub.h"

#include <QDir>

namespace {
constexpr qint64 MaxLogSize = 0x500000;
constexpr int KeptBackups = 2;
constexpr int ExitFlushMsecs = 2000;
} // namespace

void setupLoggingIn(const QString &folder)
{
    auto &hub = QsLogging::LogHub::instance();
    hub.setLoggingLevel(QsLogging::TraceLevel);
    // The folder must exist before the file destination opens its file in it.
    QDir().mkpath(folder);
    QsLogging::DestinationPtr file(
        new QsLogging::FileDestination(folder + QStringLiteral("/BrivanoClient.txt"), MaxLogSize, KeptBackups));
    QsLogging::DestinationPtr debug(new QsLogging::DebugOutputDestination);
    hub.addDestination(debug);
    hub.addDestination(file);
}

void setupLogging()
{
    ensureDataFolder();
    setupLoggingIn(dataFolderPath());
}

void flushLogging()
{
    QsLogging::LogHub::instance().flush(ExitFlushMsecs);
}
