/*
 * Drives one update check. requestUpdateInfo posts a form to the service and arms a single-shot
 * timer, and the reply's finished signal reaches checkUpdateResult, which hands the body to
 * VersionUpdate. VersionUpdate's signals, wired in the constructor, drive both dialogs, hide and
 * show the main window, start the download when the user accepts and pass a finished download to
 * launchInstaller. PackageInstaller answers through installerTook, which asks the application to
 * exit, or through noInstallerTook, which brings the window back with a message. m_reply holds the
 * one request in flight, and every path that ends it clears that pointer first.
 */
#include "UpdateManager.h"

#include "ApplicationExit.h"
#include "DownloadManager.h"
#include "LogPrintf.h"
#include "PackageInstaller.h"
#include "PackageUrl.h"
#include "PlatformWindow.h"
#include "QsLog.h"
#include "Settings.h"
#include "UpdateMessageDialog.h"
#include "UpdateProgressDialog.h"
#include "UpdateReply.h"
#include "UpdateSettings.h"
#include "VersionUpdate.h"

#include <QLocale>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrl>
#include <QWidget>

namespace {

QByteArray formPair(const char *key, const QString &value)
{
    // toPercentEncoding leaves only letters, digits and -._~ unescaped, so '&' and '=' in a value
    // become %26 and %3D.
    return QByteArray(key) + '=' + QUrl::toPercentEncoding(value);
}

// Every byte but the unreserved ones escaped, so that no value can add a
// pair of its own.
QByteArray formBody(const QString &appKey, const QString &versionCode, const QString &mac)
{
    // An appKey of "a&b" gives "app_key=a%26b&version_code=...", which still holds exactly three
    // pairs.
    return formPair("app_key", appKey) + '&' + formPair("version_code", versionCode) + '&'
        + formPair("mac_address", mac);
}

} // namespace

UpdateManager::UpdateManager(QObject *window)
    : QObject(nullptr)
    , m_versionUpdate(new VersionUpdate)
    , m_installer(new PackageInstaller)
{
    // Single-shot, so each request gets one timeout.
    m_checkTimer.setSingleShot(true);
    connect(&m_checkTimer, &QTimer::timeout, this, &UpdateManager::checkTimeout);
    // qobject_cast gives null for an object that is no widget, and the QPointer becomes null if
    // the window is destroyed; both cases are covered by the m_window checks.
    m_window = qobject_cast<QWidget *>(window);
    m_progressDialog.reset(new UpdateProgressDialog);
    m_messageDialog.reset(new UpdateMessageDialog);

    VersionUpdate *update = m_versionUpdate.get();
    UpdateProgressDialog *progress = m_progressDialog.get();
    // Direct connections run the slots inside the emitting call, in the order they were connected,
    // which the ordering below relies on.
    connect(update, &VersionUpdate::EventCheckingFileFailed, progress, &UpdateProgressDialog::EventCheckingFileFailed,
            Qt::DirectConnection);
    connect(update, &VersionUpdate::EventCheckingFile, progress, &UpdateProgressDialog::EventCheckingFile,
            Qt::DirectConnection);
    connect(update, &VersionUpdate::EventDownloadStart, progress, &UpdateProgressDialog::EventDownloadStart,
            Qt::DirectConnection);
    connect(update, &VersionUpdate::EventDownloadFinish, progress, &UpdateProgressDialog::EventDownloadFinish,
            Qt::DirectConnection);
    connect(update, &VersionUpdate::EventDownloadError, progress, &UpdateProgressDialog::EventDownloadError,
            Qt::DirectConnection);
    connect(update, &VersionUpdate::EventDownloadProgress, progress, &UpdateProgressDialog::EventDownloadProgress,
            Qt::DirectConnection);
    connect(update, &VersionUpdate::EventNewVersion, m_messageDialog.get(), &UpdateMessageDialog::Slot_EventNewVersion,
            Qt::DirectConnection);

    // In this order: the dialog shows itself before the window hides, and
    // the progress dialog hears of the finish before the installer opens.
    connect(
        update, &VersionUpdate::EventNewVersion, this,
        [this] {
            if (m_window)
                m_window->hide();
        },
        Qt::DirectConnection);
    connect(
        update, &VersionUpdate::EventDownloadFinish, this, [this](const QString &path) { launchInstaller(path); },
        Qt::DirectConnection);
    connect(
        m_messageDialog.get(), &UpdateMessageDialog::EventdownLoadVersion, this,
        [this] {
            // When packageUrl gives no address, accepting the offer does nothing.
            if (const std::optional<QUrl> url = m_versionUpdate->packageUrl())
                m_versionUpdate->downloadManager()->download(*url, m_versionUpdate->offeredVersion());
        },
        Qt::DirectConnection);
    const auto showWindow = [this] {
        if (m_window)
            m_window->show();
    };
    // Ignore and Cancel both only bring the main window back here.
    connect(m_messageDialog.get(), &UpdateMessageDialog::EventIgnore, this, showWindow, Qt::DirectConnection);
    connect(m_messageDialog.get(), &UpdateMessageDialog::EventCancel, this, showWindow, Qt::DirectConnection);
    connect(
        update, &VersionUpdate::EventAlreadyNewestVersion, this,
        [this] {
            logPrintf("already newest version");
            emit EventAlreadyNewestVersion();
        },
        Qt::DirectConnection);
    connect(m_installer.get(), &PackageInstaller::handedOver, this, &UpdateManager::installerTook);
    connect(m_installer.get(), &PackageInstaller::failed, this, &UpdateManager::noInstallerTook);
}

UpdateManager::~UpdateManager() = default;

void UpdateManager::requestUpdateInfo(const QString &appKey, const QString &appName, const QString &url,
                                      const QString &versionNumber, const QString &versionName)
{
    m_checkTimer.stop();
    // Disconnecting before the abort keeps the abort's finished signal away from
    // checkUpdateResult, which would otherwise treat the old reply as the current one.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    logPrintf("updater thread is is %llx",
              static_cast<unsigned long long>(reinterpret_cast<quintptr>(QThread::currentThreadId())));
    // toLatin1 turns characters outside Latin-1 into '?', which only affects the log.
    logPrintf("APP_NAME:%s", appName.toLatin1().constData());
    logPrintf("APP_UPDATE_URL:%s", url.toLatin1().constData());
    logPrintf("VERSION_NUMBER:%s", versionNumber.toLatin1().constData());
    logPrintf("VERSION_NAME:%s", versionName.toLatin1().constData());
    logPrintf("local:%s", QLocale::system().name().toLatin1().constData());

    // Whether the setting exists changes only which message is logged.
    if (url.isEmpty()) {
        if (UpdateSettings::serviceUrlIsSet())
            QLOG_WARN() << "no update check: [Update] ServiceUrl is malformed; it needs a scheme and host[:port]"
                        << getUpdateServiceUrl();
        else
            QLOG_INFO() << "no update check: settings.ini names no update service ([Update] ServiceUrl)";
        return;
    }
    // Tolerant parsing may repair the text, but the result is still judged below before anything
    // is sent.
    const QUrl service(url, QUrl::TolerantMode);
    switch (judgeUpdateAddress(service, UpdateSettings::allowPlainHttp())) {
    case UpdateAddress::Usable:
        break;
    case UpdateAddress::PlainHttp:
        QLOG_WARN() << "no update check: the update service must be reached over https";
        return;
    case UpdateAddress::Unusable:
        QLOG_WARN() << "no update check: the update service address is no https address of a host";
        return;
    }

    QNetworkRequest request(service);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Redirects are not followed, so the form with the key is sent only to the address just
    // checked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A MAC such as "aa:bb:cc:dd:ee:ff" is sent as "AABBCCDDEEFF".
    const QString mac = PlatformWindow::preferredAdapterMac().toUpper().remove(QLatin1Char(':'));
    m_reply = m_network.post(request, formBody(appKey, versionNumber, mac));
    connect(m_reply, &QNetworkReply::finished, this, &UpdateManager::checkUpdateResult);
    // Checking the size as data arrives stops an oversized reply before it is complete.
    connect(m_reply, &QNetworkReply::downloadProgress, this, &UpdateManager::limitReplySize);
    // The timer bounds the whole request at CheckTimeoutMs, 12 s.
    m_checkTimer.start(CheckTimeoutMs);
    logPrintf("update timer start");
}

void UpdateManager::checkUpdateResult()
{
    m_checkTimer.stop();
    // The reply is taken and m_reply cleared before anything else. A null pointer means the reply
    // was already given up or destroyed, and nothing is left to do.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    // deleteLater, because this runs inside the reply's own finished signal.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        logPrintf("update request errorCode is %d", int(reply->error()));
        return;
    }
    // Reading MaxSize + 1 bytes lets a body over the limit arrive longer than MaxSize, so it is
    // not cut to a size that would pass.
    m_versionUpdate->parseUpdateReply(reply->read(UpdateReply::MaxSize + 1));
}

void UpdateManager::checkTimeout()
{
    logPrintf("check timeout");
    // An abort makes the reply finish with an error, which checkUpdateResult then logs like any
    // failed request.
    if (m_reply && m_reply->isRunning())
        m_reply->abort();
}

void UpdateManager::limitReplySize(qint64 received, qint64 total)
{
    // An unknown total arrives as -1 and passes, so only bytes actually received or a total
    // announced over MaxSize end the request.
    if (received <= UpdateReply::MaxSize && total <= UpdateReply::MaxSize)
        return;
    logPrintf("update reply too large");
    // Given up like a failed request, also when the reply is already complete.
    m_checkTimer.stop();
    // m_reply is cleared and the reply disconnected before the abort, so neither its finished
    // signal nor further progress reaches this object, and the body is never parsed.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void UpdateManager::launchInstaller(const QString &path)
{
    logPrintf("do install %s", path.toUtf8().constData());
    // The outcome comes back through handedOver or failed, connected in the constructor.
    m_installer->open(path);
}

void UpdateManager::installerTook(const QString &path, const QString &program)
{
    QLOG_INFO() << "the update package" << path << "went to the package installer" << program;
    ApplicationExit::request(0);
}

void UpdateManager::noInstallerTook(const QString &path, const QString &why)
{
    QLOG_WARN() << "no package installer took the update package, which stays at" << path << "-" << why;
    // The progress dialog's Cancel would end the application: the user goes
    // back to the main window, with the package's place in front of it.
    m_progressDialog->hide();
    if (m_window)
        m_window->show();
    // The box is built once and reused; a later failure only replaces its text and shows it again.
    if (!m_notInstalledBox) {
        m_notInstalledBox.reset(new QMessageBox(QMessageBox::Warning, tr("Update"), QString(), QMessageBox::Ok));
        m_notInstalledBox->setObjectName(QStringLiteral("PackageNotOpenedBox"));
        // Staying on top keeps the box in front of the main window shown just before.
        m_notInstalledBox->setWindowFlag(Qt::WindowStaysOnTopHint);
        // The name carries the offered version, which the service wrote.
        m_notInstalledBox->setTextFormat(Qt::PlainText);
    }
    m_notInstalledBox->setText(
        tr("The update was downloaded, but no package installer could be opened. Install it from:\n%1").arg(path));
    // show, not exec: the box is non-modal and this returns at once.
    m_notInstalledBox->show();
}
