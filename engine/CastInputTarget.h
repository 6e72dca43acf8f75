#pragma once

#include "PortalScreenCast.h"

#include <QMutex>

#include <optional>

// Hands the remote desktop session of a Wayland cast from the video worker,
// which asks the portal for it, to the control worker, which injects the
// receiver's input into it. One per session connection; any thread.
class CastInputTarget
{
public:
    void set(const PortalScreenCast::InputTarget &target);
    void clear();
    // Empty until the session is there, and again once it has gone.
    std::optional<PortalScreenCast::InputTarget> get() const;

private:
    mutable QMutex m_lock;
    std::optional<PortalScreenCast::InputTarget> m_target;
};
