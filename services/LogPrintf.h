#pragma once

// printf-style Debug record of the log: the text is cut to 4094 characters
// and written only when the logger's level lets Debug through.
void logPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
