#pragma once

class QUrl;

// How an address the update flow would reach (the update service, the
// installer) stands. The reply naming the installer and its digest is
// trusted only as far as the channel carrying it, so only https counts;
// plain http only where a test setup allows it.
enum class UpdateAddress {
    Usable,
    // http while plain http is not allowed.
    PlainHttp,
    // Any other scheme, no host, relative or invalid.
    Unusable,
};

UpdateAddress judgeUpdateAddress(const QUrl &url, bool allowPlainHttp);

// Whether the installer may be fetched from url: a usable update address, so
// a reply cannot point the download at a local file or another kind of
// service.
bool isDownloadablePackageUrl(const QUrl &url, bool allowPlainHttp);
