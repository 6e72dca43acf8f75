#pragma once

#include <QString>

// The engine's own readers of settings.ini.
int readAudioOutputSetting();
void writeAudioOutputSetting(int value);
// "/version/version", sent to the receiver as machine_version.
QString readClientVersion();
