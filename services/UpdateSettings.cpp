#include "UpdateSettings.h"

#include "Settings.h"

#include <QSettings>
#include <QUrl>

namespace {
QVariant readValue(const char *key)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    return settings.value(QLatin1String(key));
}
} // namespace

QString UpdateSettings::serviceUrl()
{
    const QUrl setting(getUpdateServiceUrl().trimmed(), QUrl::StrictMode);
    if (!setting.isValid() || setting.scheme().isEmpty() || setting.host().isEmpty())
        return QString();
    QUrl url;
    url.setScheme(setting.scheme());
    url.setHost(setting.host());
    url.setPort(setting.port());
    url.setPath(QLatin1String(UpdatePath));
    return url.toString();
}

QString UpdateSettings::appKey()
{
    return readValue("Update/AppKey").toString();
}

bool UpdateSettings::allowPlainHttp()
{
    return readValue("Update/AllowPlainHttp").toBool();
}
