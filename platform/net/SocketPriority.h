#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <sys/types.h>

// Marks the traffic of IPv4 sockets for priority handling on the network:
// the DSCP field of every packet a marked socket sends carries the given
// code point, and the kernel queues it at interactive priority. A flow
// remembers which socket it marked, so that removing it never touches a
// socket that has since taken its descriptor number.
class SocketPriority
{
public:
    static constexpr int ExpeditedForwarding = 46;

    // The flow id (above 0), or 0 when the destination is not an IPv4
    // address or the socket cannot be marked.
    int addSocket(int descriptor, const QString &destination, quint16 port, int dscp);
    // Clears the marking when the flow's socket is still open.
    void removeFlow(int flowId);

private:
    struct Flow
    {
        int descriptor;
        dev_t device;
        ino_t inode;
    };

    QMutex m_mutex;
    QHash<int, Flow> m_flows;
    int m_lastId = 0;
};
