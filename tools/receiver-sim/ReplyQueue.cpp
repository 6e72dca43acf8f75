#include "ReplyQueue.h"

#include <QTcpSocket>

#include <algorithm>

ReplyQueue::ReplyQueue(QTcpSocket *socket, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ReplyQueue::pump);
}

void ReplyQueue::add(const QByteArray &bytes, int delayMs, std::function<void()> done)
{
    push(m_clock.elapsed() + delayMs, bytes, std::move(done), false);
}

void ReplyQueue::addAfterGap(const QByteArray &bytes, int gapMs, std::function<void()> done)
{
    push(m_lastDue + gapMs, bytes, std::move(done), true);
}

void ReplyQueue::addTrickled(const QByteArray &bytes, int delayMs, int gapMs, std::function<void()> done)
{
    if (bytes.isEmpty()) {
        add(bytes, delayMs, std::move(done));
        return;
    }
    for (int i = 0; i < bytes.size(); ++i) {
        std::function<void()> after = i + 1 == bytes.size() ? std::move(done) : std::function<void()>();
        if (i == 0)
            add(bytes.mid(i, 1), delayMs, std::move(after));
        else
            addAfterGap(bytes.mid(i, 1), gapMs, std::move(after));
    }
}

void ReplyQueue::push(qint64 due, const QByteArray &bytes, std::function<void()> done, bool continuation)
{
    m_lastDue = std::max({due, m_lastDue, m_clock.elapsed()});
    m_items.push_back({m_lastDue, bytes, std::move(done), continuation});
    pump();
}

void ReplyQueue::pump()
{
    while (!m_items.empty() && m_items.front().due <= m_clock.elapsed()) {
        Item item = std::move(m_items.front());
        m_items.pop_front();
        if (!item.bytes.isEmpty() && m_socket->state() == QAbstractSocket::ConnectedState) {
            m_socket->write(item.bytes);
            m_socket->flush();
        }
        if (item.done)
            item.done();
    }
    if (!m_items.empty())
        m_timer.start(int(std::max<qint64>(0, m_items.front().due - m_clock.elapsed())));
}
