/*
 * Resolves the per-user data folder and creates it with owner-only access; creation reports false
 * on an empty location, a failed mkpath or a failed permission change.
 */
#include "DataFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString dataFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation);
}

bool ensureDataFolder()
{
    const QString path = dataFolderPath();
    if (path.isEmpty())
        return false;
    QDir dir(path);
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
