/*
 * Each call opens settings.ini afresh in INI format and reads or writes one key.
 */
#include "EngineSettings.h"

#include "DataFolder.h"
#include "QsLog.h"
#include "Settings.h"

#include <QSettings>

int readAudioOutputSetting()
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    // A missing key reads as 1; a value that is not a number reads as 0 through toInt.
    return settings.value(QStringLiteral("/other/sound_enable"), QStringLiteral("1")).toInt();
}

void writeAudioOutputSetting(int value)
{
    QLOG_DEBUG() << dataFolderPath();
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("/other/sound_enable"), QVariant(value));
}

QString readClientVersion()
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("/version/version"), QStringLiteral("1.0.0.0")).toString();
}
