#pragma once

#include <QString>

// The per-user data folder: the writable DataLocation after the application
// name is set (~/.local/share/BrivanoClient). Holds settings.ini, Kestro.ini,
// the log files and crash reports.
QString dataFolderPath();

// Creates the data folder readable by the user only; returns false when it
// cannot be made.
bool ensureDataFolder();
