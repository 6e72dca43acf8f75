#include "TestEnvironment.h"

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

} // namespace testenv
