#pragma once

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QFile;
class QNetworkAccessManager;

// One installer download: a HEAD for the size and range support, then a GET
// into "<name>.part" in the user's download folder, resumed from the bytes
// on disk where the server allows, renamed to the final name when complete.
// The name is the Debian package's for the offered version (see
// packageFileName), never taken from the URL or the server's headers.
// GUI thread only.
class DownloadManagerHTTP : public QObject
{
    Q_OBJECT

public:
    static constexpr int InactivityMs = 5000;
    // No installer comes near it: a transfer that announces more (in the
    // HEAD's or the GET's Content-Length) is refused before its body, one
    // that grows past it is stopped before the excess reaches the disk.
    static constexpr qint64 MaxInstallerSize = qint64(1) << 30;

    // How the GET's answer fits the bytes already in the ".part" file.
    enum class Answer {
        // Its body continues the file (a whole body for an empty file).
        Append,
        // A whole body although part of the file is there: start it again.
        Restart,
        // A range that starts elsewhere: the file cannot be continued.
        Refuse,
        // Not a 2xx answer: its body is no part of the installer.
        Discard,
    };
    static Answer answerFor(qint64 offset, int httpStatus, const QByteArray &contentRange);

    // Whether an earlier ".part" file of size partSize may be continued.
    static bool keepPartFile(bool acceptRanges, qint64 partSize, qint64 total);

    explicit DownloadManagerHTTP(QObject *parent = nullptr);
    // Pauses a transfer in flight.
    ~DownloadManagerHTTP() override;

    // Path of the finished installer; empty before the HEAD has answered.
    QString filePath() const { return m_filePath; }
    // In place of MaxInstallerSize, so a test's stream outgrows it without
    // a gigabyte.
    void setSizeLimit(qint64 bytes) { m_sizeLimit = bytes; }
    // Stops the transfer and removes its ".part" file now, not when the
    // object goes: a transfer that replaces it writes the same file.
    void abandon();

signals:
    void EventDownloadStart();
    void EventDownloadFinish(QString file);
    void EventDownloadProgress(qint64 read, qint64 total);
    void EventDownloadError();

public slots:
    // version: the offered version, which names the file.
    void download(QUrl url, QString version);
    void pause();
    void resume();
    void download();
    void finishedHead();
    void finished();
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void error(QNetworkReply::NetworkError code);
    void timeout();

private slots:
    void checkAnswer();
    // Qt reports progress at most every 100 ms, so the bytes go to disk as
    // they arrive; a pause then keeps all of them.
    void writeArrived();

private:
    enum class Appended { Written, TooLarge, WriteFailed };

    void startInactivityTimer();
    // Moves what the reply has ready into the file, unless the file would
    // grow past the size limit.
    Appended appendReady(QNetworkReply *reply);
    // Gives up on the transfer for the reason of a failed append.
    void giveUp(Appended failure);
    void giveUp(const char *why);
    // A failed transfer leaves nothing behind: the file is no installer, and
    // nothing can continue it once the GET is over.
    void removePartFile();

    QString m_filePath;
    QString m_fileName;
    QNetworkAccessManager *m_manager = nullptr;
    QNetworkRequest m_request;
    QNetworkReply *m_reply = nullptr;
    std::unique_ptr<QFile> m_file;
    qint64 m_total = 0;
    bool m_acceptRanges = false;
    qint64 m_received = 0;
    qint64 m_offset = 0;
    // Bytes in the file, as this object wrote them.
    qint64 m_onDisk = 0;
    qint64 m_sizeLimit = MaxInstallerSize;
    bool m_discard = false;
    // Refused while its reply is still running: the rest is not written.
    bool m_givenUp = false;
    QTimer m_timer;
};
