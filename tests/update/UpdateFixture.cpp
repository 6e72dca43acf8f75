/*
 * Builds the process-wide state an update-flow test needs and tears part of it down again. The
 * constructor starts FakeUpdateService on its own loopback address, captures the log, and turns
 * proxies off. It then wipes the settings file and the download folder, writes the service URL,
 * AppKey and plain-http permission to settings, and installs one Wi-Fi adapter carrying Mac.
 * Application exits are routed into a vector instead of ending the process. The destructor removes
 * that exit handler, flushes the log and detaches its destinations. The static helpers write
 * settings, swap adapters and find top-level windows, and may be used without a fixture.
 */
#include "UpdateFixture.h"

#include "ApplicationExit.h"
#include "FakeNetAdapters.h"
#include "LogHub.h"
#include "PlatformWindow.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

const QString UpdateFixture::AppKey = QStringLiteral("k3X4jT0kO2bC9cB4vK6yB8dA9qK0bF7k");
const QString UpdateFixture::Mac = QStringLiteral("001A2B3C4D5E");

UpdateFixture::UpdateFixture()
    : m_service(new FakeUpdateService(testenv::uniqueLoopbackAddress()))
    , m_log(LogCapture::install())
{
    // Nothing may leave the machine, whatever the environment says.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
    QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
    // Removing the file first keeps settings written by an earlier test out of this one.
    QFile::remove(settingsFilePath());
    QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).removeRecursively();
    storeSetting(QStringLiteral("Update/ServiceUrl"), m_service->url(QString()).toString());
    storeSetting(QStringLiteral("Update/AppKey"), AppKey);
    // The stand-in speaks plain http on loopback.
    storeSetting(QStringLiteral("Update/AllowPlainHttp"), true);

    NetAdapter wifi;
    wifi.name = QStringLiteral("wlan0");
    wifi.description = QStringLiteral("Wireless LAN adapter");
    wifi.type = NetAdapter::TypeWireless;
    wifi.mac = QByteArray::fromHex(Mac.toLatin1());
    useAdapters({wifi});

    // The handler holds its own share of the vector rather than this, and exitCodes() reads what
    // it appended.
    const std::shared_ptr<QVector<int>> codes = m_exitCodes;
    ApplicationExit::setHandler([codes](int code) { codes->append(code); });
}

UpdateFixture::~UpdateFixture()
{
    // Cleared first, so no exit after the fixture is gone is recorded into it.
    ApplicationExit::setHandler(nullptr);
    QsLogging::LogHub::instance().flush(5000);
    QsLogging::LogHub::instance().removeAllDestinations();
}

void UpdateFixture::useAdapters(const QVector<NetAdapter> &adapters)
{
    // Starting from the system sources replaces only the adapters and leaves every other source as
    // it was.
    PlatformWindow::Sources sources = PlatformWindow::systemSources();
    sources.adapters = std::make_shared<FakeNetAdapters>(adapters);
    PlatformWindow::setSources(sources);
}

void UpdateFixture::storeSetting(const QString &key, const QVariant &value)
{
    // The temporary QSettings writes the value back when it is destroyed, so the file holds it
    // before any reader opens it.
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue(key, value);
}

QWidget *UpdateFixture::topLevel(const char *objectName)
{
    // Returns the first top-level widget with that object name, or null when there is none.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(objectName))
            return widget;
    }
    return nullptr;
}
