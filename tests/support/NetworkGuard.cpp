/*
 * Decides whether the test runs inside the lab's pc network namespace and sees only loopback plus
 * the lab's veth. Each failed check returns false through fail(), which fills the reason only when
 * the caller passed a pointer.
 */
#include "NetworkGuard.h"

#include "LabEnvironment.h"

#include <QNetworkInterface>
#include <QStringList>

#include <sys/stat.h>

namespace testenv {

namespace {

bool fail(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return false;
}

// The interface names alone could match by chance on a host; the namespace
// identity cannot.
bool inNamespace(const QString &name)
{
    // Compares the device and inode of this process's network namespace with those of the
    // namespace named under /run/netns; both stat calls must succeed for a match.
    struct stat self {};
    struct stat named {};
    const QByteArray path = QByteArrayLiteral("/run/netns/") + name.toLocal8Bit();
    return ::stat("/proc/self/ns/net", &self) == 0 && ::stat(path.constData(), &named) == 0
        && self.st_dev == named.st_dev && self.st_ino == named.st_ino;
}

} // namespace

bool networkIsIsolated(QString *why)
{
    const QString veth = lab::pcInterface();
    const QString ns = lab::pcNamespace();
    if (veth.isEmpty() || ns.isEmpty())
        return fail(why, QStringLiteral("not inside the network lab (LAB_PC_IF/LAB_PC_NS unset)"));
    if (!inNamespace(ns))
        return fail(why, QStringLiteral("not in network namespace ") + ns);

    bool sawVeth = false;
    QStringList foreign;
    // Any number of loopback interfaces is allowed; every other interface besides the veth is
    // foreign, and foreign ones are reported before a missing veth.
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (iface.name() == veth)
            sawVeth = true;
        else if (!(iface.flags() & QNetworkInterface::IsLoopBack))
            foreign << iface.name();
    }
    if (!foreign.isEmpty())
        return fail(why, QStringLiteral("foreign interfaces visible: ") + foreign.join(QLatin1Char(' ')));
    if (!sawVeth)
        return fail(why, QStringLiteral("lab interface missing: ") + veth);
    return true;
}

} // namespace testenv
