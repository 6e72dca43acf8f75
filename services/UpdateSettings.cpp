/*
 * Builds the update service address from the configured URL and reads the other [Update] keys
 * straight from the settings file on each call, so a change to the file applies at the next call.
 */
#include "UpdateSettings.h"

#include "QsLog.h"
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
    // StrictMode rejects a URL that Qt would otherwise repair, and a setting without scheme or
    // host gives an empty result.
    if (!setting.isValid() || setting.scheme().isEmpty() || setting.host().isEmpty())
        return QString();
    QUrl url;
    url.setScheme(setting.scheme());
    url.setHost(setting.host());
    url.setPort(setting.port());
    url.setPath(QLatin1String(UpdatePath));
    return url.toString();
}

bool UpdateSettings::serviceUrlIsSet()
{
    return !getUpdateServiceUrl().trimmed().isEmpty();
}

QString UpdateSettings::appKey()
{
    return readValue("Update/AppKey").toString();
}

bool UpdateSettings::allowPlainHttp()
{
    // QVariant's own reading takes anything but "", "0" and "false" as
    // true, so "no" or "off" would open plain http.
    const QString value = readValue("Update/AllowPlainHttp").toString().trimmed();
    // For example, " TRUE " is on after trimming, while "yes", "on" and "2" are off.
    const bool on = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1");
    if (on)
        QLOG_WARN() << "plain http allowed for the update service and the installer ([Update] AllowPlainHttp)";
    return on;
}
