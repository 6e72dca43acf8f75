/*
 * Runs PasswordCheck::run on the worker thread, letting a stop abort it, and emits checked only if
 * the worker was not stopped meanwhile.
 */
#include "PasswordCheckWorker.h"

#include "PasswordCheck.h"

PasswordCheckWorker::PasswordCheckWorker(const QString &ip, const QString &digits, quint16 port)
    : ip(ip)
    , digits(digits)
    , port(port)
{
}

PasswordCheckWorker::~PasswordCheckWorker()
{
    stop();
}

void PasswordCheckWorker::run()
{
    const bool accepted = PasswordCheck::run(ip, digits, port, [this] { return !isWorking(); });
    if (isWorking())
        emit checked(accepted);
}
