#pragma once

// The user-interface language as a Windows-style language id: 2052 for
// Simplified Chinese (zh_CN), 1033 for English, 0 for anything else.
// Taken from the system locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
int userInterfaceLanguage();
