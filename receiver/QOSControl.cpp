/*
 * Gives the process one lazily made object that marks sockets for expedited forwarding through
 * SocketPriority, but only if a probe socket shows the system takes an IP_TOS value; otherwise the
 * handle stays null and every call does nothing or returns 0.
 */
#include "QOSControl.h"

#include "QsLog.h"
#include "SocketPriority.h"

#include <QAbstractSocket>
#include <QAtomicPointer>
#include <QMutex>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Whether this system lets a socket carry a DSCP mark at all.
bool markingAvailable()
{
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    // DSCP fills the upper six bits of the TOS byte, hence the shift by two.
    const int tos = SocketPriority::ExpeditedForwarding << 2;
    const bool ok = setsockopt(probe, IPPROTO_IP, IP_TOS, &tos, sizeof tos) == 0;
    close(probe);
    return ok;
}

} // namespace

QOSControl *QOSControl::instance()
{
    static QAtomicPointer<QOSControl> created;
    static QMutex mutex;
    // Double-checked: once the object exists, the acquire load skips the mutex; the second load
    // under the mutex keeps two first callers from both creating one.
    QOSControl *control = created.loadAcquire();
    if (!control) {
        QMutexLocker lock(&mutex);
        control = created.loadAcquire();
        if (!control) {
            control = new QOSControl;
            created.storeRelease(control);
        }
    }
    return control;
}

QOSControl::QOSControl()
{
    if (!markingAvailable()) {
        QLOG_DEBUG() << "QOSCreateHandle Failed";
        return;
    }
    qosHandle = std::make_unique<SocketPriority>();
    QLOG_DEBUG() << "QOSCreateHandle " << static_cast<const void *>(qosHandle.get()) << "Success";
}

QOSControl::~QOSControl() = default;

int QOSControl::addSocketToFlow(QAbstractSocket *socket, const QString &address, quint16 port)
{
    if (!qosHandle || !socket)
        return 0;
    return qosHandle->addSocket(int(socket->socketDescriptor()), address, port, SocketPriority::ExpeditedForwarding);
}

void QOSControl::removeSocketFromFlow(int flowId)
{
    if (qosHandle)
        qosHandle->removeFlow(flowId);
}
