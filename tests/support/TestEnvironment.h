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

// How many times wider a time bound is in this build: under AddressSanitizer
// every step is slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int TimeFactor = 3;
#else
constexpr int TimeFactor = 1;
#endif

} // namespace testenv
