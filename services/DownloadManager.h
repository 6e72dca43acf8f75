#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class DownloadManagerHTTP;

// Runs one installer download at a time and passes its four signals on.
class DownloadManager : public QObject
{
    Q_OBJECT

public:
    explicit DownloadManager(QObject *parent = nullptr);
    ~DownloadManager() override;

signals:
    void EventDownloadStart();
    void EventDownloadFinish(QString file);
    void EventDownloadProgress(qint64 read, qint64 total);
    void EventDownloadError();

public slots:
    // Replaces any earlier transfer, which is abandoned and deleted.
    // version: the offered version, which names the file.
    void download(QUrl url, QString version);
    void pause();
    void resume();
    void Slot_EventDownloadStart();
    void Slot_EventDownloadFinish(QString file);
    void Slot_EventDownloadProgress(qint64 read, qint64 total);
    void Slot_EventDownloadError();

private:
    QPointer<DownloadManagerHTTP> m_transfer;
};
