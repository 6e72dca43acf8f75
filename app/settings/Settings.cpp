#include "Settings.h"

#include "DataFolder.h"

#include <QSettings>

namespace {
// The fallback is returned only when the key is absent from the file.
QVariant readKey(const QString &key, const QVariant &fallback = QVariant())
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    return settings.value(key, fallback);
}

void writeKey(const QString &key, int value)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    // QSettings writes the change back to the file when it is destroyed at the end of this scope.
    settings.setValue(key, QVariant(value));
}
} // namespace

QString settingsFilePath()
{
    return dataFolderPath() + QStringLiteral("/settings.ini");
}

int getAspectRatio() { return readKey(QStringLiteral("/other/AspectRatio")).toInt(); }
// With "1" as fallback, a missing MouseEnable, sound_enable or TouchEnable reads 1, while
// AspectRatio and stream_mode, which have none, read 0.
int getMouseEnable() { return readKey(QStringLiteral("/other/MouseEnable"), QStringLiteral("1")).toInt(); }
int getSoundEnable() { return readKey(QStringLiteral("/other/sound_enable"), QStringLiteral("1")).toInt(); }
// A key without a section, such as stream_mode, is kept by QSettings' INI format under [General].
int getStreamMode() { return readKey(QStringLiteral("stream_mode")).toInt(); }
int getTouchEnable() { return readKey(QStringLiteral("/other/TouchEnable"), QStringLiteral("1")).toInt(); }

void setAspectRatio(int value) { writeKey(QStringLiteral("/other/AspectRatio"), value); }
void setMouseEnable(int value) { writeKey(QStringLiteral("/other/MouseEnable"), value); }
void setSoundEnable(int value) { writeKey(QStringLiteral("/other/sound_enable"), value); }
void setStreamMode(int value) { writeKey(QStringLiteral("stream_mode"), value); }
void setTouchEnable(int value) { writeKey(QStringLiteral("/other/TouchEnable"), value); }
void setExtendScreenEnable(int value) { writeKey(QStringLiteral("extend_screen_enable"), value); }

QString getAuthUrl() { return readKey(QStringLiteral("/url/auth_url")).toString(); }
QString getConnectUrl() { return readKey(QStringLiteral("/url/connect_url")).toString(); }
QString getLogUrl() { return readKey(QStringLiteral("/url/log_url")).toString(); }
QString getMac2ipUrl() { return readKey(QStringLiteral("/url/mac2ip_url")).toString(); }
QString getUpdateServiceUrl() { return readKey(QStringLiteral("Update/ServiceUrl")).toString(); }

QString getScreenCastRestoreToken() { return readKey(QStringLiteral("ScreenCast/RestoreToken")).toString(); }

// The token is stored as a string; like writeKey, it reaches the file when settings goes out of
// scope.
void setScreenCastRestoreToken(const QString &token)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("ScreenCast/RestoreToken"), token);
}

QString getPingServerUrl()
{
    QString url = readKey(QStringLiteral("/url/ping_server_url")).toString();
    if (url.startsWith(QLatin1String("http://")))
        url.remove(0, 7);
    return url;
}
