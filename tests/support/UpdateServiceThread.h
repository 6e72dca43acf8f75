#pragma once

#include "FakeUpdateService.h"

#include <QString>
#include <QThread>
#include <QUrl>
#include <QVector>

#include <memory>

// A FakeUpdateService on a thread of its own, for a test whose own thread
// blocks while it watches a client process: the service answers all the
// same. Every call waits for the service's thread to carry it out.
class UpdateServiceThread
{
public:
    explicit UpdateServiceThread(const QString &address);
    ~UpdateServiceThread();
    UpdateServiceThread(const UpdateServiceThread &) = delete;
    UpdateServiceThread &operator=(const UpdateServiceThread &) = delete;

    bool isListening();
    QUrl url(const QString &path);
    void setResource(const QString &path, const FakeUpdateService::Resource &resource);
    QVector<FakeUpdateService::Request> requestsFor(const QByteArray &method);

private:
    template<class Call>
    void onServiceThread(Call call);

    QThread m_thread;
    // Lives on m_thread; calls are queued to it.
    std::unique_ptr<QObject> m_context;
    FakeUpdateService *m_service = nullptr;
};
