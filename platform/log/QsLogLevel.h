#pragma once

#include <QString>

namespace QsLogging {

enum LogLevel {
    TraceLevel = 0,
    DebugLevel = 1,
    InfoLevel = 2,
    WarnLevel = 3,
    ErrorLevel = 4,
    FatalLevel = 5,
    OffLevel = 6
};

// The five-character name that starts a log line; unknown values read as Info.
QString levelName(int level);

} // namespace QsLogging
