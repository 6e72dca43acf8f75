/*
 * Resolves build paths from environment variables and derives a loopback address from the process
 * id.
 */
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>

namespace testenv {

QString buildDir()
{
    return qEnvironmentVariable("CASTWELL_BUILD_DIR");
}

QString sourceDir()
{
    return qEnvironmentVariable("CASTWELL_SOURCE_DIR");
}

QString binary(const QString &name)
{
    return QDir(buildDir()).filePath(QStringLiteral("bin/") + name);
}

QString uniqueLoopbackAddress()
{
    const qint64 pid = QCoreApplication::applicationPid();
    return QStringLiteral("127.%1.%2.%3").arg(100 + (pid >> 16) % 100).arg((pid >> 8) & 0xff).arg(pid & 0xff);
}

} // namespace testenv
