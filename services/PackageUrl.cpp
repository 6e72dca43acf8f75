/*
 * Classifies an address by validity, host and scheme; isDownloadablePackageUrl accepts only what
 * judgeUpdateAddress calls Usable.
 */
#include "PackageUrl.h"

#include <QUrl>

UpdateAddress judgeUpdateAddress(const QUrl &url, bool allowPlainHttp)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return UpdateAddress::Unusable;
    // QUrl keeps schemes in lower case.
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https"))
        return UpdateAddress::Usable;
    if (scheme == QLatin1String("http"))
        return allowPlainHttp ? UpdateAddress::Usable : UpdateAddress::PlainHttp;
    return UpdateAddress::Unusable;
}

bool isDownloadablePackageUrl(const QUrl &url, bool allowPlainHttp)
{
    return judgeUpdateAddress(url, allowPlainHttp) == UpdateAddress::Usable;
}
