#pragma once

#include "ServiceControl.h"

// systemd's manager over D-Bus: a unit that is loaded and neither inactive
// nor failed counts as running.
class SystemdServiceControl : public ServiceControl
{
public:
    bool isRunning(const QString &name) override;

    static constexpr int CallTimeoutMs = 2000;
};
