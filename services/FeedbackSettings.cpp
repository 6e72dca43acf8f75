#include "FeedbackSettings.h"

#include "Settings.h"

#include <QSettings>

QString FeedbackSettings::uploadHost()
{
    return QSettings(settingsFilePath(), QSettings::IniFormat).value(QStringLiteral("Feedback/UploadHost")).toString();
}

QUrl FeedbackSettings::uploadUrl()
{
    const QString host = uploadHost().trimmed();
    // Only a host and port: a slash, query or user part would change where
    // the form goes.
    if (host.isEmpty() || host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('?'))
        || host.contains(QLatin1Char('#')) || host.contains(QLatin1Char('@')))
        return QUrl();
    QUrl url(QStringLiteral("http://") + host + QLatin1String(UploadPath), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}
