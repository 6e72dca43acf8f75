#pragma once

#include <QString>

// The steps of start-up that main() runs in order.

// Loads ":/res/res/<name>.css" as Latin-1 up to its first zero byte, sets it as
// the application style sheet and a palette made from #F0F0F0.
void applyStyle(const QString &name);

// Installs the English catalogue, or the Chinese one for language 2052.
void loadTranslation();

// The font families the forms ask for, mapped to installed fonts.
void applyApplicationFont();

// The version, OS, processor, memory, adapters and composition texts, one
// Debug line each.
void logSystemInfo();

// The configured service addresses and the screen metrics, as Debug lines.
void logStartupReport();
