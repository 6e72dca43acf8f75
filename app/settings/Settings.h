#pragma once

#include <QString>

// Accessors of settings.ini in the data folder. Each call opens the file anew,
// so every reader sees what is on disk and every write is on disk when the
// call returns.
QString settingsFilePath();

int getAspectRatio();
int getMouseEnable();
int getSoundEnable();
int getStreamMode();
int getTouchEnable();

void setAspectRatio(int value);
void setMouseEnable(int value);
void setSoundEnable(int value);
void setStreamMode(int value);
void setTouchEnable(int value);
void setExtendScreenEnable(int value);

QString getAuthUrl();
QString getConnectUrl();
QString getLogUrl();
QString getMac2ipUrl();
QString getPingServerUrl();
// The update service's address, [Update] ServiceUrl; no built-in value.
QString getUpdateServiceUrl();

// The desktop portal's token for the screen the user last allowed to be cast
// on a Wayland session, [ScreenCast] RestoreToken; it lets the next cast
// start without asking again. Each start hands out a new one.
QString getScreenCastRestoreToken();
void setScreenCastRestoreToken(const QString &token);
