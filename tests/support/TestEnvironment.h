#pragma once

#include <QString>

namespace testenv {

// Folder of the built binaries (tools such as the receiver simulator).
QString buildDir();
QString sourceDir();
QString binary(const QString &name);

} // namespace testenv
