/*
 * Reads and writes the skipped version code in the settings file, opening a fresh QSettings on
 * each call.
 */
#include "SkippedVersion.h"

#include "DataFolder.h"
#include "Settings.h"

#include <QDebug>
#include <QSettings>

namespace {
const char SkipVersionKey[] = "Update/SkipVersionNumber";
}

int readSkippedVersion()
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    const int version = settings.value(QLatin1String(SkipVersionKey)).toInt();
    qDebug() << "AppDataLocationPath:" << dataFolderPath();
    return version;
}

void storeSkippedVersion(int versionCode)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    // The QSettings destructor writes the value out when the function returns.
    settings.setValue(QLatin1String(SkipVersionKey), QVariant(versionCode));
}
