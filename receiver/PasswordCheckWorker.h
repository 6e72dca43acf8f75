#pragma once

#include "ControlTextChannel.h"
#include "KThread.h"

#include <QString>

// Runs one password check on a worker thread, so that a receiver which
// takes its time holds no window. The answer comes back by checked(),
// emitted on the worker thread; a check that was stopped reports nothing.
class PasswordCheckWorker : public KThread
{
    Q_OBJECT
public:
    PasswordCheckWorker(const QString &ip, const QString &digits, quint16 port = ControlTextChannel::Port);
    // Stops a check that is still running.
    ~PasswordCheckWorker() override;

signals:
    void checked(bool accepted);

protected:
    void run() override;

private:
    const QString ip;
    const QString digits;
    const quint16 port;
};
