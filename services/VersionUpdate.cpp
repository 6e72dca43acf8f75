/*
 * Sits between the update service's reply, the DownloadManager it owns, and the listeners of its
 * signals. parseUpdateReply sorts a reply by status and, for an answered one, stores the package
 * URL, digest and version text. The download manager's signals are forwarded unchanged, except the
 * finish, which first runs the MD5 check against the stored digest. A download must therefore
 * follow a parsed reply; otherwise the digest is empty and the check fails.
 */
#include "VersionUpdate.h"

#include "DownloadManager.h"
#include "LogPrintf.h"
#include "PeerText.h"
#include "SkippedVersion.h"
#include "UpdateReply.h"

#include <QCryptographicHash>
#include <QFile>

VersionUpdate::VersionUpdate(QObject *parent)
    : QObject(parent)
    , m_downloadManager(new DownloadManager)
{
    DownloadManager *downloads = m_downloadManager.get();
    // Each download signal reaches a slot here that re-emits it; the manager lives exactly as long
    // as this object.
    connect(downloads, &DownloadManager::EventDownloadStart, this, &VersionUpdate::Slot_EventDownloadStart);
    connect(downloads, &DownloadManager::EventDownloadError, this, &VersionUpdate::Slot_EventDownloadError);
    connect(downloads, &DownloadManager::EventDownloadFinish, this, &VersionUpdate::Slot_EventDownloadFinish);
    connect(downloads, &DownloadManager::EventDownloadProgress, this, &VersionUpdate::Slot_EventDownloadProgress);
}

VersionUpdate::~VersionUpdate() = default;

void VersionUpdate::parseUpdateReply(const QByteArray &body)
{
    logPrintf("%s", qUtf8Printable(PeerText(body).text()));
    const UpdateReply reply = UpdateReply::parse(body);
    switch (reply.status) {
    case UpdateReply::Status::Malformed:
        logPrintf("version check failed");
        // An unreadable body is reported with the same signal as an up-to-date answer.
        emit EventAlreadyNewestVersion();
        return;
    case UpdateReply::Status::NotAnObject:
        return;
    case UpdateReply::Status::Refused:
        emit EventAlreadyNewestVersion();
        return;
    case UpdateReply::Status::Answered:
        break;
    }
    // Stored before needUpdate is looked at, so even a reply that offers nothing replaces the
    // earlier URL, digest and version.
    m_packageUrl = reply.packageUrl;
    m_packageDigest = reply.md5Code;
    m_offeredVersion = reply.versionText;
    const int skipped = readSkippedVersion();
    if (!reply.needUpdate)
        emit EventAlreadyNewestVersion();
    else if (skipped == reply.versionCode)
        logPrintf("this is skip version");
    else
        emit EventNewVersion(body);
}

bool VersionUpdate::verifyPackageChecksum(const QString &path, const QString &digest)
{
    if (digest.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Md5);
    // A read error makes the check fail.
    if (!hash.addData(&file))
        return false;
    // result() is the 16-byte MD5, which is 32 hex characters, so the digest must match in full;
    // only case is ignored.
    return QString::fromLatin1(hash.result().toHex()).compare(digest, Qt::CaseInsensitive) == 0;
}

void VersionUpdate::Slot_EventDownloadStart()
{
    emit EventDownloadStart();
}

void VersionUpdate::Slot_EventDownloadFinish(QString file)
{
    // Emitted before the hash is computed here on this thread, so listeners show the checking
    // state first.
    emit EventCheckingFile();
    if (verifyPackageChecksum(file, m_packageDigest)) {
        emit EventDownloadFinish(file);
        return;
    }
    emit EventCheckingFileFailed();
    logPrintf("MD5 check failed");
    // Nobody should find and start it from the download folder later.
    QFile::remove(file);
}

void VersionUpdate::Slot_EventDownloadProgress(qint64 read, qint64 total)
{
    emit EventDownloadProgress(read, total);
}

void VersionUpdate::Slot_EventDownloadError()
{
    emit EventDownloadError();
}
