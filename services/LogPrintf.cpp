/*
 * Formats a printf-style message into a fixed stack buffer and passes it to the logger as one
 * Debug record.
 */
#include "LogPrintf.h"

#include "QsLog.h"

#include <cstdarg>
#include <cstdio>

void logPrintf(const char *format, ...)
{
    // The level check comes first, so nothing is formatted when Debug is filtered out.
    if (QsLogging::LogHub::instance().loggingLevel() > QsLogging::DebugLevel)
        return;
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer - 1, format, args);
    va_end(args);
    buffer[sizeof buffer - 1] = '\0';
    QLOG_DEBUG() << static_cast<const char *>(buffer);
}
