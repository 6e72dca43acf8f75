#include "UpdateSettings.h"

#include "Settings.h"

#include <QSettings>

namespace {
QString readText(const char *key)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    return settings.value(QLatin1String(key)).toString();
}
} // namespace

QString UpdateSettings::serviceUrl()
{
    return getUpdateServiceUrl();
}

QString UpdateSettings::appKey()
{
    return readText("Update/AppKey");
}
