#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class DownloadManager;

// Reads the update service's reply, remembers where the offered installer is
// and what its digest must be, and checks a downloaded installer against it
// before anyone may open it.
class VersionUpdate : public QObject
{
    Q_OBJECT

public:
    explicit VersionUpdate(QObject *parent = nullptr);
    ~VersionUpdate() override;

    // Emits one of EventAlreadyNewestVersion or EventNewVersion, or nothing
    // for a skipped version or a reply that is not an object.
    void parseUpdateReply(const QByteArray &body);
    // The file's MD5 as hex equals digest, ignoring case; an empty digest or
    // an unreadable file never does.
    static bool verifyPackageChecksum(const QString &path, const QString &digest);

    DownloadManager *downloadManager() const { return m_downloadManager.get(); }
    // Set by every reply that was read.
    std::optional<QUrl> packageUrl() const { return m_packageUrl; }
    // The reply's version text, which names the downloaded package.
    QString offeredVersion() const { return m_offeredVersion; }

signals:
    void EventDownloadStart();
    // Only for an installer that passed the check.
    void EventDownloadFinish(QString file);
    void EventDownloadProgress(qint64 read, qint64 total);
    void EventDownloadError();
    void EventCheckingFile();
    void EventCheckingFileFailed();
    void EventNewVersion(QByteArray data);
    void EventAlreadyNewestVersion();

public slots:
    void Slot_EventDownloadStart();
    // Runs the package check on the downloaded file.
    void Slot_EventDownloadFinish(QString file);
    void Slot_EventDownloadProgress(qint64 read, qint64 total);
    void Slot_EventDownloadError();

private:
    std::unique_ptr<DownloadManager> m_downloadManager;
    QString m_packageDigest;
    std::optional<QUrl> m_packageUrl;
    QString m_offeredVersion;
};
