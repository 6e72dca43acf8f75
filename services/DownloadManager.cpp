/*
 * Holds the one current DownloadManagerHTTP and forwards its start, progress, finish and error
 * signals as its own. A new download abandons the previous transfer first, and pause and resume go
 * to the current one. Resume also announces a start, because the transfer emits none when it
 * resumes.
 */
#include "DownloadManager.h"

#include "DownloadManagerHTTP.h"

#include <QDebug>

DownloadManager::DownloadManager(QObject *parent)
    : QObject(parent)
{
}

DownloadManager::~DownloadManager() = default;

void DownloadManager::download(QUrl url, QString version)
{
    qDebug() << "DownloadManager::download" << "(" << url.toString() << ")";
    if (m_transfer) {
        // Deleted later, because this may run inside one of its own signals;
        // its part file goes now, since the new transfer may write the same.
        m_transfer->disconnect(this);
        m_transfer->abandon();
        m_transfer->deleteLater();
    }
    // Until the first download m_transfer is null, so pause and resume do nothing.
    m_transfer = new DownloadManagerHTTP(this);
    connect(m_transfer, &DownloadManagerHTTP::EventDownloadStart, this, &DownloadManager::Slot_EventDownloadStart);
    connect(m_transfer, &DownloadManagerHTTP::EventDownloadError, this, &DownloadManager::Slot_EventDownloadError);
    connect(m_transfer, &DownloadManagerHTTP::EventDownloadFinish, this, &DownloadManager::Slot_EventDownloadFinish);
    connect(m_transfer, &DownloadManagerHTTP::EventDownloadProgress, this,
            &DownloadManager::Slot_EventDownloadProgress);
    m_transfer->download(url, version);
}

void DownloadManager::pause()
{
    qDebug() << "DownloadManager::pause";
    if (m_transfer)
        m_transfer->pause();
}

void DownloadManager::resume()
{
    qDebug() << "DownloadManager::resume";
    if (!m_transfer)
        return;
    m_transfer->resume();
    // DownloadManagerHTTP::resume sends a new GET without emitting a start, so the start is
    // announced here.
    emit EventDownloadStart();
}

void DownloadManager::Slot_EventDownloadStart()
{
    emit EventDownloadStart();
}

void DownloadManager::Slot_EventDownloadFinish(QString file)
{
    emit EventDownloadFinish(file);
}

void DownloadManager::Slot_EventDownloadProgress(qint64 read, qint64 total)
{
    emit EventDownloadProgress(read, total);
}

void DownloadManager::Slot_EventDownloadError()
{
    emit EventDownloadError();
}
