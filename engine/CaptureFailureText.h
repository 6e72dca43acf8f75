#pragma once

#include "EngineExport.h"

#include <QString>

// What the user reads of a capture failure (KSWindowsSDK's CaptureFailure
// codes), translated: the one text of each failure, whether a cast ends
// with it or the extended screen's plug-in is refused for it.
KSENGINE_EXPORT QString captureFailureText(int failure);
