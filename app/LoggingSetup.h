#pragma once

#include <QString>

// Level Trace, the debugger output first, then the rotating file
// "BrivanoClient.txt" in the data folder (5 MiB, two backups).
void setupLogging();

// The same with an explicit folder; setupLogging() uses the data folder.
void setupLoggingIn(const QString &folder);

// Waits a bounded time for queued lines to be written; called before exit.
void flushLogging();
