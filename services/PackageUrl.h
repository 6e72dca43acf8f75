#pragma once

class QUrl;

// Whether the installer may be fetched from url: only over http or https and
// only from a named host, so a reply cannot point the download at a local
// file or another kind of service.
bool isDownloadablePackageUrl(const QUrl &url);
