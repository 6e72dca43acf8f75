#pragma once

#include "Destination.h"

namespace QsLogging {

// The debugger output of the client. On Linux that is standard error, written
// as Latin-1 (characters outside it become '?'), so standard output stays free
// for tools whose output is parsed.
class DebugOutputDestination : public Destination
{
public:
    void write(const QString &line, LogLevel level) override;
    bool isValid() override { return true; }
};

} // namespace QsLogging
