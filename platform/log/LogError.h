#pragma once

#include <QString>

namespace QsLogging {

// Problems of the logging kit itself go to standard error, without a line end.
void writeLogError(const QString &text);

} // namespace QsLogging
