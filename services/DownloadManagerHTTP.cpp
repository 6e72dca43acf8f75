/*
 * Downloads an installer in two requests. A HEAD learns the length and whether byte ranges are
 * offered; a GET then fetches the data, continued with a Range header from what a .part file
 * already holds. Each chunk is appended under a size limit, and the reply's status decides whether
 * data is appended, the file restarted or everything discarded. A complete download replaces the
 * target file by renaming the part file. Failures go through giveUp, which aborts the reply on a
 * later turn so that error() and finished() do the reporting and cleanup.
 */
#include "DownloadManagerHTTP.h"

#include "LogPrintf.h"
#include "PackageFileName.h"
#include "PackageUrl.h"
#include "PeerText.h"
#include "QsLog.h"
#include "UpdateSettings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QStandardPaths>

namespace {

// The first byte of "bytes START-END/LENGTH", -1 when it says none.
qint64 contentRangeStart(const QByteArray &value)
{
    const QByteArray text = value.trimmed();
    const QByteArray unit = "bytes ";
    if (!text.toLower().startsWith(unit))
        return -1;
    const int dash = text.indexOf('-', unit.size());
    if (dash < 0)
        return -1;
    bool ok = false;
    const qint64 start = text.mid(unit.size(), dash - unit.size()).trimmed().toLongLong(&ok);
    return ok ? start : -1;
}

} // namespace

// A 206 answer is appended only when its range starts where the part file ends, for example offset
// 1000 with "bytes 1000-1999/2000". Any other 2xx answer carries the whole file, so it is appended
// from 0 or restarts a nonempty part. Every other status, redirects included, is discarded.
DownloadManagerHTTP::Answer DownloadManagerHTTP::answerFor(qint64 offset, int httpStatus,
                                                           const QByteArray &contentRange)
{
    if (httpStatus == 206)
        return contentRangeStart(contentRange) == offset ? Answer::Append : Answer::Refuse;
    if (httpStatus >= 200 && httpStatus < 300)
        return offset == 0 ? Answer::Append : Answer::Restart;
    return Answer::Discard;
}

// With a missing Content-Length the total is 0, so no part file is kept; one equal to or longer
// than the total is dropped as well.
bool DownloadManagerHTTP::keepPartFile(bool acceptRanges, qint64 partSize, qint64 total)
{
    return acceptRanges && partSize < total;
}

DownloadManagerHTTP::DownloadManagerHTTP(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
}

DownloadManagerHTTP::~DownloadManagerHTTP()
{
    // pause disconnects and aborts a running reply, so nothing from it reaches this object while
    // it goes.
    if (m_reply)
        pause();
    // Only this transfer could have continued it.
    removePartFile();
}

void DownloadManagerHTTP::download(QUrl url, QString version)
{
    qDebug() << "download: URL=" << url.toString();
    if (m_reply)
        pause();
    // Counts start from zero here; m_offset is set from the part file once the HEAD has answered.
    m_fileName = packageFileName(version);
    m_received = 0;
    m_offset = 0;
    const UpdateAddress address = judgeUpdateAddress(url, UpdateSettings::allowPlainHttp());
    if (address != UpdateAddress::Usable) {
        // Shown like any failed download, so the user is not left without a window.
        QLOG_WARN() << (address == UpdateAddress::PlainHttp
                            ? "installer not downloaded: its address must use https"
                            : "installer not downloaded: its address is no https address of a host");
        emit EventDownloadStart();
        emit EventDownloadError();
        return;
    }
    // Each download gets a fresh manager, which also serves the GET that follows the HEAD.
    delete m_manager;
    m_manager = new QNetworkAccessManager(this);
    m_request = QNetworkRequest(url);
    // The installer comes from the host the reply named, and nowhere else.
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_reply = m_manager->head(m_request);
    startInactivityTimer();
    connect(m_reply, &QNetworkReply::finished, this, &DownloadManagerHTTP::finishedHead);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &DownloadManagerHTTP::error);
    emit EventDownloadStart();
}

void DownloadManagerHTTP::finishedHead()
{
    // m_reply is cleared first, so pause and resume see no running reply while the part file is
    // set up.
    QNetworkReply *head = m_reply;
    m_reply = nullptr;
    head->deleteLater();
    m_timer.stop();
    m_acceptRanges = false;
    for (const QNetworkReply::RawHeaderPair &header : head->rawHeaderPairs())
        qDebug() << PeerText(header.first + " = " + header.second);
    m_total = head->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (head->hasRawHeader("Accept-Ranges")) {
        const QByteArray value = head->rawHeader("Accept-Ranges");
        m_acceptRanges = value.compare("bytes", Qt::CaseInsensitive) == 0;
        qDebug() << "Accept-Ranges = " << PeerText(value) << (m_acceptRanges ? "true" : "false");
    }
    // An announced size over the limit stops the transfer before any file is touched.
    if (m_total > m_sizeLimit) {
        QLOG_WARN() << "installer not downloaded: its host announces" << m_total << "bytes, more than the"
                    << m_sizeLimit << "an installer may have";
        emit EventDownloadError();
        return;
    }
    m_request.setRawHeader("Connection", "Keep-Alive");
    m_request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);

    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QDir().mkpath(folder);
    m_filePath = folder + QLatin1Char('/') + m_fileName;
    m_file.reset(new QFile(m_filePath + QStringLiteral(".part")));
    if (m_file->exists() && !keepPartFile(m_acceptRanges, m_file->size(), m_total))
        m_file->remove();
    // Append mode puts every write at the end, so a kept part file is continued. Its size becomes
    // the offset that the Range header asks for.
    if (!m_file->open(QIODevice::ReadWrite | QIODevice::Append)) {
        logPrintf("%s cannot open %s", "DownloadManagerHTTP::finishedHead", m_file->fileName().toUtf8().constData());
        m_file.reset();
        emit EventDownloadError();
        return;
    }
    m_offset = m_file->size();
    m_onDisk = m_offset;
    download();
}

void DownloadManagerHTTP::download()
{
    qDebug() << "download()";
    // After a pause without range support the offset is nonzero, so the server's full answer makes
    // answerFor restart the part file.
    if (m_acceptRanges)
        m_request.setRawHeader("Range", "bytes=" + QByteArray::number(m_offset) + "-");
    // Each GET starts with clean flags, and checkAnswer sets m_discard from the status.
    m_discard = false;
    m_givenUp = false;
    m_reply = m_manager->get(m_request);
    startInactivityTimer();
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &DownloadManagerHTTP::checkAnswer);
    connect(m_reply, &QNetworkReply::readyRead, this, &DownloadManagerHTTP::writeArrived);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadManagerHTTP::finished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &DownloadManagerHTTP::downloadProgress);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &DownloadManagerHTTP::error);
}

void DownloadManagerHTTP::checkAnswer()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    switch (answerFor(m_offset, status, m_reply->rawHeader("Content-Range"))) {
    case Answer::Append:
        // For a 206 the announced length is only the rest, so the limit applies to the offset plus
        // that length.
        if (length.isValid() && m_offset + length.toLongLong() > m_sizeLimit)
            giveUp(Appended::TooLarge);
        break;
    case Answer::Restart:
        // The server sent the whole file in place of the rest of it.
        m_file->resize(0);
        // The counters restart with the emptied file, so progress is counted from 0 again.
        m_offset = 0;
        m_onDisk = 0;
        if (length.isValid() && length.toLongLong() > m_sizeLimit)
            giveUp(Appended::TooLarge);
        break;
    case Answer::Refuse:
        giveUp("range mismatch");
        break;
    case Answer::Discard:
        m_discard = true;
        break;
    }
}

// Every readyRead drains the reply into the file and restarts the inactivity timer, and a failed
// append gives up.
void DownloadManagerHTTP::writeArrived()
{
    const Appended appended = appendReady(m_reply);
    if (appended != Appended::Written) {
        giveUp(appended);
        return;
    }
    m_timer.start(InactivityMs);
}

void DownloadManagerHTTP::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    // The timer is restarted only when all went well, so a transfer that was given up is left to
    // its queued abort.
    m_timer.stop();
    if (m_givenUp)
        return;
    // bytesReceived counts this reply only. A transfer resumed at 1000 with 500 received has
    // m_received 1500, and its total is 1000 plus the reply's own total.
    m_received = m_offset + bytesReceived;
    if (m_received > m_sizeLimit) {
        giveUp(Appended::TooLarge);
        return;
    }
    const qint64 total = m_offset + bytesTotal;
    logPrintf("Download Progress: Received=%lld: Total=%lld", static_cast<long long>(m_received),
              static_cast<long long>(total));
    const Appended appended = appendReady(m_reply);
    if (appended != Appended::Written) {
        giveUp(appended);
        return;
    }
    emit EventDownloadProgress(m_received, total);
    m_timer.start(InactivityMs);
}

void DownloadManagerHTTP::finished()
{
    logPrintf("%s ", "DownloadManagerHTTP::finished");
    m_timer.stop();
    // m_reply is cleared first, so pause and resume see the transfer as over.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // Nothing more of it may reach the file.
    reply->disconnect(this);
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        // error() has told of it.
        removePartFile();
        return;
    }
    // Data still buffered in the reply is written before the outcome is decided.
    const Appended appended = appendReady(reply);
    if (appended != Appended::Written) {
        logPrintf("%s %s", "DownloadManagerHTTP::finished",
                  appended == Appended::TooLarge ? "too large" : "write failed");
        removePartFile();
        emit EventDownloadError();
        return;
    }
    if (m_givenUp) {
        // Complete before the abort came.
        removePartFile();
        emit EventDownloadError();
        return;
    }
    if (m_discard) {
        // A redirect or other non-2xx answer without a network error.
        logPrintf("%s status %d", "DownloadManagerHTTP::finished",
                  reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        removePartFile();
        emit EventDownloadError();
        return;
    }
    // The file is closed before the rename, and an old file with the target name is removed
    // because QFile::rename does not overwrite.
    m_file->close();
    QFile::remove(m_filePath);
    const bool renamed = m_file->rename(m_filePath);
    if (!renamed)
        removePartFile();
    m_file.reset();
    logPrintf("%s rename over %d", m_filePath.toUtf8().constData(), renamed ? 1 : 0);
    emit EventDownloadFinish(m_filePath);
}

// This only reports the failure; for a GET, finished(), which Qt emits after this, removes the
// part file.
void DownloadManagerHTTP::error(QNetworkReply::NetworkError code)
{
    logPrintf("%s %d", "DownloadManagerHTTP::error", int(code));
    emit EventDownloadError();
}

// Inactivity is reported without aborting the reply.
void DownloadManagerHTTP::timeout()
{
    logPrintf("%s timeout", "DownloadManagerHTTP::timeout");
    emit EventDownloadError();
}

void DownloadManagerHTTP::pause()
{
    qDebug() << "pause() = " << m_received;
    if (!m_reply)
        return;
    m_timer.stop();
    // The timeout hook is removed too, and startInactivityTimer adds it again for the next
    // request.
    disconnect(&m_timer, &QTimer::timeout, this, &DownloadManagerHTTP::timeout);
    m_reply->disconnect(this);
    // The reply is disconnected before the abort, so finished() does not run and the part file
    // stays for a resume.
    m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
    if (m_file) {
        m_file->flush();
        // What is on disk, which is where the rest must start.
        m_offset = m_file->size();
        m_onDisk = m_offset;
    }
    // The next GET's progress is added to the new offset, so this count starts over.
    m_received = 0;
}

// Used for a transfer being replaced, since no later transfer continues its part file.
void DownloadManagerHTTP::abandon()
{
    pause();
    removePartFile();
}

void DownloadManagerHTTP::resume()
{
    qDebug() << "resume() = " << m_offset;
    // Only a paused transfer has an open file and no reply.
    if (m_reply || !m_file || !m_file->isOpen())
        return;
    download();
}

void DownloadManagerHTTP::startInactivityTimer()
{
    m_timer.setInterval(InactivityMs);
    m_timer.setSingleShot(true);
    // UniqueConnection keeps a single hook across the HEAD and every GET.
    connect(&m_timer, &QTimer::timeout, this, &DownloadManagerHTTP::timeout, Qt::UniqueConnection);
    m_timer.start();
}

// It always reads everything the reply holds, so data for a discarded or given-up reply is dropped
// rather than left for later. The limit counts bytes on disk: with a 100 MB limit and 99 MB
// written, a 2 MB chunk is refused whole.
DownloadManagerHTTP::Appended DownloadManagerHTTP::appendReady(QNetworkReply *reply)
{
    const QByteArray data = reply->readAll();
    if (m_discard || m_givenUp || data.isEmpty())
        return Appended::Written;
    if (m_onDisk + data.size() > m_sizeLimit)
        return Appended::TooLarge;
    if (m_file->write(data) != data.size())
        return Appended::WriteFailed;
    m_onDisk += data.size();
    return Appended::Written;
}

void DownloadManagerHTTP::giveUp(Appended failure)
{
    giveUp(failure == Appended::TooLarge ? "too large" : "write failed");
}

void DownloadManagerHTTP::removePartFile()
{
    // Does nothing once the file is gone, so several failure paths may call it.
    if (!m_file)
        return;
    m_file->close();
    m_file->remove();
    m_file.reset();
}

void DownloadManagerHTTP::giveUp(const char *why)
{
    // Only the first failure is logged and aborts the reply; later ones return here.
    if (m_givenUp)
        return;
    m_givenUp = true;
    logPrintf("%s %s", "DownloadManagerHTTP::giveUp", why);
    // The abort reports the failure through error() and ends in finished().
    // Not from inside one of the reply's own signals, which it does not
    // survive; until then nothing more reaches the file.
    if (m_reply)
        QMetaObject::invokeMethod(
            m_reply, [reply = m_reply] { reply->abort(); }, Qt::QueuedConnection);
}
