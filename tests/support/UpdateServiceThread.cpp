/*
 * Hosts a FakeUpdateService on a worker thread. A plain QObject moved to that thread is the target
 * for queued calls, so creation, every query and deletion run there while the caller waits. The
 * thread must be started before the first queued call, or the constructor would block forever.
 */
#include "UpdateServiceThread.h"

#include <QMetaObject>

UpdateServiceThread::UpdateServiceThread(const QString &address)
    : m_context(new QObject)
{
    m_context->moveToThread(&m_thread);
    m_thread.start();
    onServiceThread([this, address] { m_service = new FakeUpdateService(address); });
}

UpdateServiceThread::~UpdateServiceThread()
{
    // Its sockets belong to the service's thread and go with it there.
    onServiceThread([this] {
        delete m_service;
        m_service = nullptr;
    });
    m_thread.quit();
    m_thread.wait();
}

template<class Call>
void UpdateServiceThread::onServiceThread(Call call)
{
    // Blocking queued, so locals captured by reference stay valid until the call returns; calling
    // this from m_thread itself would deadlock.
    QMetaObject::invokeMethod(m_context.get(), call, Qt::BlockingQueuedConnection);
}

bool UpdateServiceThread::isListening()
{
    bool listening = false;
    onServiceThread([&] { listening = m_service->isListening(); });
    return listening;
}

QUrl UpdateServiceThread::url(const QString &path)
{
    QUrl url;
    onServiceThread([&] { url = m_service->url(path); });
    return url;
}

void UpdateServiceThread::setResource(const QString &path, const FakeUpdateService::Resource &resource)
{
    onServiceThread([&] { m_service->setResource(path, resource); });
}

QVector<FakeUpdateService::Request> UpdateServiceThread::requestsFor(const QByteArray &method)
{
    QVector<FakeUpdateService::Request> requests;
    onServiceThread([&] { requests = m_service->requestsFor(method); });
    return requests;
}
