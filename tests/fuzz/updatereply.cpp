// The update service's reply as the update check reads it, the package URL it
// names as the download judges it, and the file name its version gives the
// package. Input: the reply body.
#include "FuzzInput.h"
#include "PackageFileName.h"
#include "PackageUrl.h"
#include "QtJsonLeak.h"
#include "UpdateReply.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray body = input.rest();
    const UpdateReply reply = UpdateReply::parse(body);
    FUZZ_CHECK(reply == UpdateReply::parse(body));

    using Status = UpdateReply::Status;
    if (reply.status == Status::Malformed || reply.status == Status::NotAnObject) {
        // Nothing of a reply that was not read may look like an offer.
        FUZZ_CHECK(reply.code == 0 && !reply.needUpdate && reply.versionCode == 0 && reply.versionText.isEmpty()
                   && reply.packageUrl.isEmpty() && reply.md5Code.isEmpty() && reply.updateInfo.isEmpty()
                   && !reply.forceUpdate);
        return 0;
    }
    FUZZ_CHECK((reply.status == Status::Answered) == (reply.code == 0));

    // The fields written back in their plainest form read the same again.
    const QJsonObject plain{{QStringLiteral("code"), reply.code},
                            {QStringLiteral("needUpdate"), reply.needUpdate},
                            {QStringLiteral("versionCode"), QString::number(reply.versionCode)},
                            {QStringLiteral("md5Code"), reply.md5Code},
                            {QStringLiteral("updateInfo"), reply.updateInfo},
                            {QStringLiteral("force_update"), reply.forceUpdate}};
    const UpdateReply again = UpdateReply::parse(QJsonDocument(plain).toJson(QJsonDocument::Compact));
    if (again.status != Status::Malformed) {
        FUZZ_CHECK(again.code == reply.code && again.needUpdate == reply.needUpdate
                   && again.versionCode == reply.versionCode && again.md5Code == reply.md5Code
                   && again.updateInfo == reply.updateInfo && again.forceUpdate == reply.forceUpdate);
    }

    FUZZ_CHECK(!UpdateReply::decodeUpdateInfo(reply.updateInfo).contains(QChar(0)));
    // One plain name in the download folder, whatever the version says.
    const QString name = packageFileName(reply.versionText);
    FUZZ_CHECK(name.startsWith(QLatin1String("castwell_")) && name.endsWith(QLatin1String("_amd64.deb")));
    FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1String("..")));
    FUZZ_CHECK(name.size() <= MaxVersionChars + 19);
    if (isDownloadablePackageUrl(reply.packageUrl, false))
        FUZZ_CHECK(reply.packageUrl.scheme() == QLatin1String("https") && !reply.packageUrl.host().isEmpty());
    if (isDownloadablePackageUrl(reply.packageUrl, true)) {
        const QString scheme = reply.packageUrl.scheme();
        FUZZ_CHECK(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
        FUZZ_CHECK(!reply.packageUrl.host().isEmpty());
    }
    return 0;
}
