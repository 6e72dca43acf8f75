#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a normal end of the event loop, so that the
// program's shutdown (stopping workers, restoring devices, flushing the log)
// also runs when it is asked to end from outside.
class QuitOnSignal : public QObject
{
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;

    // The signal that ended the loop, 0 if none came.
    static int receivedSignal();

private slots:
    void onSignal();

private:
    QSocketNotifier *m_notifier = nullptr;
};
