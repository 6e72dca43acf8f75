#pragma once

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <limits>
#include <memory>

class QDateTime;
class QFile;
class QNetworkAccessManager;

// One installer download: a HEAD for the size and range support, then a GET
// into "<name>.part" in the user's download folder, resumed from the bytes
// on disk where the server allows, renamed to the final name when complete.
// GUI thread only.
class DownloadManagerHTTP : public QObject
{
    Q_OBJECT

public:
    static constexpr int InactivityMs = 5000;
    // The counts are those of installers below 2 GiB; a transfer that
    // announces or grows beyond is refused rather than overflowing.
    static constexpr qint64 MaxInstallerSize = std::numeric_limits<qint32>::max();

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

    // "PinewickSender_" + yyyyMMddhhmmss + ".exe"; never taken from the URL
    // or the server's headers.
    static QString installerFileName(const QDateTime &start);
    // Whether an earlier ".part" file of size partSize may be continued.
    static bool keepPartFile(bool acceptRanges, qint64 partSize, qint64 total);

    explicit DownloadManagerHTTP(QObject *parent = nullptr);
    // Pauses a transfer in flight.
    ~DownloadManagerHTTP() override;

    // Path of the finished installer; empty before the HEAD has answered.
    QString filePath() const { return m_filePath; }

signals:
    void EventDownloadStart();
    void EventDownloadFinish(QString file);
    void EventDownloadProgress(qint64 read, qint64 total);
    void EventDownloadError();

public slots:
    void download(QUrl url);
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
    void startInactivityTimer();
    // Moves what the reply has ready into the file; false when the disk
    // took less than all of it.
    bool appendReady(QNetworkReply *reply);
    void giveUp(const char *why);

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
    bool m_discard = false;
    QTimer m_timer;
};
