#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QNetworkReply;
class QUrl;
class QWidget;
class UpdateMessageDialog;
class UpdateProgressDialog;
class VersionUpdate;

// Asks the update service once whether a newer build is offered, shows the
// offer while the main window is hidden, and after a download that passed
// its digest check opens the installer and ends the application.
class UpdateManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int CheckTimeoutMs = 12000;
    using InstallerOpener = std::function<void(const QUrl &installer)>;

    // window: hidden while the offer is shown, when it is a widget.
    explicit UpdateManager(QObject *window);
    ~UpdateManager() override;

    // Posts app_key, version_code and this PC's MAC to url. The key goes
    // only into the request body. Sends nothing, saying why in the log, when
    // url is empty or no https address (http only where allowed for tests).
    void requestUpdateInfo(const QString &appKey, const QString &appName, const QString &url,
                           const QString &versionNumber, const QString &versionName);
    // Opens a checked installer and ends the application with code 0.
    void launchInstaller(const QString &path);
    // Replaces the desktop services' open of the installer (tests).
    void setInstallerOpener(InstallerOpener opener);

signals:
    void EventAlreadyNewestVersion();

private slots:
    void checkUpdateResult();
    void checkTimeout();
    void limitReplySize(qint64 received, qint64 total);

private:
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_checkTimer;
    std::unique_ptr<VersionUpdate> m_versionUpdate;
    std::unique_ptr<UpdateProgressDialog> m_progressDialog;
    std::unique_ptr<UpdateMessageDialog> m_messageDialog;
    QPointer<QWidget> m_window;
    InstallerOpener m_opener;
};
