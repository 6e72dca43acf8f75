#pragma once

#include "FakeLaunchers.h"
#include "FakeUpdateService.h"
#include "LogCapture.h"
#include "NetAdapters.h"

#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <QVector>

#include <memory>

class QWidget;

// What every update-flow test needs: the fake service named in settings.ini
// with plain http allowed, a known MAC, the application's exit recorded
// instead of done, package installers the test controls, and the log
// captured.
class UpdateFixture
{
public:
    static const QString AppKey;
    static const QString Mac;

    UpdateFixture();
    ~UpdateFixture();

    FakeUpdateService &service() { return *m_service; }
    LogCapture &log() { return *m_log; }
    QVector<int> exitCodes() const { return *m_exitCodes; }
    FakeLaunchers &launchers() { return m_launchers; }

    // The PC's adapters as the MAC getter sees them: one Wi-Fi adapter with
    // Mac unless a test chooses others.
    static void useAdapters(const QVector<NetAdapter> &adapters);
    static void storeSetting(const QString &key, const QVariant &value);
    static QWidget *topLevel(const char *objectName);

private:
    std::unique_ptr<FakeUpdateService> m_service;
    QSharedPointer<LogCapture> m_log;
    std::shared_ptr<QVector<int>> m_exitCodes = std::make_shared<QVector<int>>();
    FakeLaunchers m_launchers;
};
