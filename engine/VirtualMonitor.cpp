#include "VirtualMonitor.h"

#include "DisplayDriver.h"

int virtualMonitorPlugIn()
{
    return DisplayDriver::create()->plugIn(QByteArray()) ? 1 : 0;
}

int virtualMonitorPlugOut()
{
    return DisplayDriver::create()->plugOut() ? 1 : 0;
}
