#include "PackageUrl.h"

#include <QUrl>

bool isDownloadablePackageUrl(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    // QUrl keeps schemes in lower case.
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return !url.host().isEmpty();
}
