#pragma once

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
// with plain http allowed, a known MAC, the application's exit and the
// installer's opening recorded instead of done, and the log captured.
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
    QVector<QUrl> opened() const { return *m_opened; }
    // Records each opened installer, and whether its file was there then.
    void recordOpen(const QUrl &installer);
    QVector<bool> openedFileExisted() const { return *m_openedExisted; }

    // The PC's adapters as the MAC getter sees them: one Wi-Fi adapter with
    // Mac unless a test chooses others.
    static void useAdapters(const QVector<NetAdapter> &adapters);
    static void storeSetting(const QString &key, const QVariant &value);
    static QWidget *topLevel(const char *objectName);

private:
    std::unique_ptr<FakeUpdateService> m_service;
    QSharedPointer<LogCapture> m_log;
    std::shared_ptr<QVector<int>> m_exitCodes = std::make_shared<QVector<int>>();
    std::shared_ptr<QVector<QUrl>> m_opened = std::make_shared<QVector<QUrl>>();
    std::shared_ptr<QVector<bool>> m_openedExisted = std::make_shared<QVector<bool>>();
};
