#include "LogError.h"

#include <cstdio>

namespace QsLogging {

void writeLogError(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace QsLogging
