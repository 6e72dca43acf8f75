#pragma once

#include "LogHub.h"

// Each log line costs the time of many parses (a clock read and a hand-over
// to the writer thread); with the log off the harness runs at full speed.
struct QuietLog
{
    QuietLog() { QsLogging::LogHub::instance().setLoggingLevel(QsLogging::OffLevel); }
};
