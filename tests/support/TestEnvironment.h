#pragma once

#include <QString>

namespace testenv {

// Folder of the built binaries (tools such as the receiver simulator).
QString buildDir();
QString sourceDir();
QString binary(const QString &name);

// A loopback address of its own for this test process (127.x.y.z from the
// process id), so tests that listen on the receiver's fixed ports can run in
// parallel.
QString uniqueLoopbackAddress();

} // namespace testenv
