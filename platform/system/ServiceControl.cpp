/*
 * Gives the systemd-backed service control, a new object on each call.
 */
#include "ServiceControl.h"

#include "SystemdServiceControl.h"

std::shared_ptr<ServiceControl> ServiceControl::system()
{
    return std::make_shared<SystemdServiceControl>();
}
