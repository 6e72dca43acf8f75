#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class PackageInstaller;
class QMessageBox;
class QNetworkReply;
class QWidget;
class UpdateMessageDialog;
class UpdateProgressDialog;
class VersionUpdate;

// Asks the update service once whether a newer build is offered, shows the
// offer while the main window is hidden, and after a download that passed
// its digest check hands the package to the desktop's package installer. The
// application ends only once a package installer has taken it; otherwise a
// message says where the package is and the main window comes back.
class UpdateManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int CheckTimeoutMs = 12000;

    // window: hidden while the offer is shown, when it is a widget.
    explicit UpdateManager(QObject *window);
    ~UpdateManager() override;

    // Posts app_key, version_code and this PC's MAC to url. The key goes
    // only into the request body. Sends nothing, saying why in the log, when
    // url is empty or no https address (http only where allowed for tests).
    void requestUpdateInfo(const QString &appKey, const QString &appName, const QString &url,
                           const QString &versionNumber, const QString &versionName);
    // Hands a checked package to the package installer; ends the
    // application with code 0 once one has taken it.
    void launchInstaller(const QString &path);
    PackageInstaller *packageInstaller() const { return m_installer.get(); }

signals:
    void EventAlreadyNewestVersion();

private slots:
    void checkUpdateResult();
    void checkTimeout();
    void limitReplySize(qint64 received, qint64 total);

private:
    void installerTook(const QString &path, const QString &program);
    void noInstallerTook(const QString &path, const QString &why);

    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_checkTimer;
    std::unique_ptr<VersionUpdate> m_versionUpdate;
    std::unique_ptr<UpdateProgressDialog> m_progressDialog;
    std::unique_ptr<UpdateMessageDialog> m_messageDialog;
    QPointer<QWidget> m_window;
    std::unique_ptr<PackageInstaller> m_installer;
    std::unique_ptr<QMessageBox> m_notInstalledBox;
};
