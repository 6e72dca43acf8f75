#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

class QTcpSocket;

// Writes replies to the session socket in the order they were queued, each
// no earlier than its due time, so that a late or split reply is never
// overtaken by the next one.
class ReplyQueue : public QObject
{
    Q_OBJECT
public:
    ReplyQueue(QTcpSocket *socket, QObject *parent);

    // Queues bytes to go out delayMs from now (or after what is queued);
    // done runs right after they are written.
    void add(const QByteArray &bytes, int delayMs, std::function<void()> done = {});
    // Queues the rest of the previously queued bytes, gapMs after them.
    void addAfterGap(const QByteArray &bytes, int gapMs, std::function<void()> done = {});
    // Queues bytes one at a time: the first delayMs from now (or after what
    // is queued), each further one gapMs after the one before.
    void addTrickled(const QByteArray &bytes, int delayMs, int gapMs, std::function<void()> done = {});

    // Part of a reply is written and the rest still waits: anything else
    // written now would land inside that reply.
    bool betweenParts() const { return !m_items.empty() && m_items.front().continuation; }

private:
    struct Item
    {
        qint64 due;
        QByteArray bytes;
        std::function<void()> done;
        bool continuation;
    };

    void push(qint64 due, const QByteArray &bytes, std::function<void()> done, bool continuation);
    void pump();

    QTcpSocket *m_socket;
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::deque<Item> m_items;
    qint64 m_lastDue = 0;
};
