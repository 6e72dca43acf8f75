/*
 * Wraps QApplication with a single-instance check that the private part runs in the constructor.
 * Whether that claim left a local server is what isPrimary and isSecondary report.
 */
#include "SingleApplication.h"

#include "SingleApplicationPrivate.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <cstdlib>

SingleApplication::SingleApplication(int &argc, char *argv[], bool admitSecondaries, int options, int timeout)
    : QApplication(argc, argv), d(std::make_unique<SingleApplicationPrivate>(this))
{
    d->options = options;
    d->deriveInstanceKey();
    if (d->claimInstance(admitSecondaries, timeout))
        return;
    // Refused: tell the running instance, then end before anything is shown.
    d->greetPrimary(timeout, 'N');
    // std::exit skips this object's destructor, so the private part is torn down here first.
    d.reset();
    std::exit(EXIT_SUCCESS);
}

SingleApplication::~SingleApplication() = default;

bool SingleApplication::isPrimary() const
{
    return d->localServer != nullptr;
}

bool SingleApplication::isSecondary() const
{
    return d->localServer == nullptr;
}

quint32 SingleApplication::instanceId() const
{
    return d->ownInstanceNumber;
}

bool SingleApplication::sendToPrimary(const QByteArray &message, int timeout)
{
    if (isPrimary())
        return false;
    d->greetPrimary(timeout, 'R');
    // The greeting is sent only once per connection, and a failed connect means nothing is
    // written.
    if (d->primarySocket->state() != QLocalSocket::ConnectedState)
        return false;
    d->primarySocket->write(message);
    const bool written = d->primarySocket->flush();
    d->primarySocket->waitForBytesWritten(timeout);
    return written;
}
