#pragma once

#include <QString>

// The update service this installation asks: its address (path
// "/app_update.php") and the application key it knows the client by. Both
// live in settings.ini's [Update] section, read anew on every call; neither
// has a built-in value, so an installation without them makes no check.
class UpdateSettings
{
public:
    UpdateSettings() = delete;

    // "Update/ServiceUrl".
    static QString serviceUrl();
    // "Update/AppKey"; a secret of the installation, never logged.
    static QString appKey();
};
