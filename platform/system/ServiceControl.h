#pragma once

#include <QString>

#include <memory>

// Asks the service manager about a local service.
class ServiceControl
{
public:
    virtual ~ServiceControl() = default;

    // True when the service exists and is not stopped; false when there is
    // no such service or no service manager to ask.
    virtual bool isRunning(const QString &name) = 0;

    // The system's service manager (systemd on the system bus).
    static std::shared_ptr<ServiceControl> system();
};
