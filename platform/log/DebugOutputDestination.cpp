#include "DebugOutputDestination.h"

#include <cstdio>

namespace QsLogging {

void DebugOutputDestination::write(const QString &line, LogLevel)
{
    QByteArray bytes = line.toLatin1();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace QsLogging
