#pragma once

#include <QString>

// The update service this installation asks: its address and the
// application key it knows the client by. They live in settings.ini's
// [Update] section, read anew on every call; neither has a built-in value, so
// an installation without them makes no check.
class UpdateSettings
{
public:
    UpdateSettings() = delete;

    static constexpr const char *UpdatePath = "/app_update.php";

    // The scheme and host[:port] of "Update/ServiceUrl" followed by
    // UpdatePath; empty when the setting names no scheme and host. Anything
    // else in the setting is dropped: the service lives at that one path.
    static QString serviceUrl();
    // Whether "Update/ServiceUrl" holds anything at all, usable or not: an
    // empty serviceUrl() then means a malformed setting, not a missing one.
    static bool serviceUrlIsSet();
    // "Update/AppKey"; a secret of the installation, never logged.
    static QString appKey();
    // "Update/AllowPlainHttp", on only for "true" or "1" (any case), with a
    // Warn line each time it is read as on: lets test setups reach the
    // update service and the installer over plain http. Without it both
    // need https, since the reply's digest is only as trustworthy as the
    // channel that carries it and the installer is opened after the check.
    static bool allowPlainHttp();
};
