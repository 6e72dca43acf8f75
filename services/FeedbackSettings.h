#pragma once

#include <QString>
#include <QUrl>

// Where feedback is uploaded: the log service's host (with an optional
// port) from settings.ini's [Feedback] section, read anew on every call.
// There is no built-in host, so an installation without one reports every
// upload as failed and offers to open the log's folder instead.
class FeedbackSettings
{
public:
    FeedbackSettings() = delete;

    static constexpr const char *UploadPath = "/TavlorRestfulServices/MVuploadLogFile.json";

    // "Feedback/UploadHost".
    static QString uploadHost();
    // http://<host><UploadPath>; invalid when no usable host is set.
    static QUrl uploadUrl();
};
