/*
 * Marks IPv4 sockets with a DSCP code point and a kernel priority, and keeps a mutex-guarded table
 * of flow ids. Each flow records the descriptor plus the device and inode that fstat reported.
 * removeFlow() compares those against a fresh fstat before it clears the mark, so a descriptor
 * number now used by another file is left alone.
 */
#include "SocketPriority.h"

#include <QHostAddress>

#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace {

constexpr int InteractivePriority = 6;

bool mark(int descriptor, int dscp)
{
    // DSCP fills the top six bits of the TOS byte, so 46 becomes 184. Only the IP_TOS result
    // decides the return value, and dscp 0 also resets the kernel priority to 0.
    const int tos = dscp << 2;
    if (setsockopt(descriptor, IPPROTO_IP, IP_TOS, &tos, sizeof tos) != 0)
        return false;
    const int priority = dscp ? InteractivePriority : 0;
    setsockopt(descriptor, SOL_SOCKET, SO_PRIORITY, &priority, sizeof priority);
    return true;
}

} // namespace

int SocketPriority::addSocket(int descriptor, const QString &destination, quint16 port, int dscp)
{
    QHostAddress address;
    // Only a numeric IPv4 address with a nonzero port is accepted; a host name fails setAddress.
    if (port == 0 || !address.setAddress(destination) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return 0;
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISSOCK(status.st_mode) || !mark(descriptor, dscp))
        return 0;
    QMutexLocker lock(&m_mutex);
    // Ids start at 1 and count up under the lock, so 0 stays free to mean failure.
    const int id = ++m_lastId;
    m_flows.insert(id, {descriptor, status.st_dev, status.st_ino});
    return id;
}

void SocketPriority::removeFlow(int flowId)
{
    QMutexLocker lock(&m_mutex);
    const auto flow = m_flows.find(flowId);
    if (flow == m_flows.end())
        return;
    struct stat status;
    // A closed descriptor, or one that now names another file, keeps its marking untouched; the
    // flow is dropped either way.
    if (fstat(flow->descriptor, &status) == 0 && status.st_dev == flow->device && status.st_ino == flow->inode)
        mark(flow->descriptor, 0);
    m_flows.erase(flow);
}
