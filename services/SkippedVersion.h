#pragma once

// The version code the user chose to ignore: "Update/SkipVersionNumber" of
// settings.ini, 0 when absent or not a number.
int readSkippedVersion();
void storeSkippedVersion(int versionCode);
