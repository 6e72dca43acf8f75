#pragma once

#include <QString>

// Writes a text crash report when the process dies of SIGSEGV, SIGBUS, SIGFPE,
// SIGILL or SIGABRT, then lets the signal end the process as it would have.
// The report goes to <folder>/BrivanoClient_<yyyy-MM-dd hh-mm-ss>.dmp in local
// time; nothing is shown to the user.
class CrashHandler
{
public:
    // Installs the handlers on an alternate stack of the calling thread, so
    // that a stack overflow there can still be reported. Call it early, on the
    // main thread.
    static void install();

    // The folder for reports; until it is set, or when it is empty or too
    // long, a crash writes nothing. Also refreshes the local-time offset.
    static void setReportFolder(const QString &folder);
};
