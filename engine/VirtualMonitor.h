#pragma once

#include "EngineExport.h"

// Plugs the virtual monitor in (1) or reports that it could not (0).
extern "C++" KSENGINE_EXPORT int virtualMonitorPlugIn();
// Unplugs the virtual monitor (1) or reports that the driver did not answer (0).
extern "C++" KSENGINE_EXPORT int virtualMonitorPlugOut();
