#pragma once

#include "NetAdapters.h"

#include <QHash>

// The adapter list of Linux: the interfaces the kernel reports, typed and
// described from sysfs, with the permanent address asked of the driver.
class LinuxNetAdapters : public NetAdapters
{
public:
    // classNetDir: the sysfs folder of the interfaces, routeFile: the kernel's
    // IPv4 routing table; other ones for tests.
    explicit LinuxNetAdapters(QString classNetDir = QStringLiteral("/sys/class/net"),
                              QString routeFile = QStringLiteral("/proc/net/route"));

    std::optional<QVector<NetAdapter>> adapters() const override;

    // Fills type, description and usb of the adapter named a.name from sysfs.
    void describe(NetAdapter &a) const;

    // The burnt-in address through the ethtool interface; empty when the
    // driver does not answer.
    static QByteArray readPermanentMac(const QString &name);

    // Interface name -> dotted gateway of its first default route, from a
    // file in the format of /proc/net/route.
    static QHash<QString, QString> readDefaultGateways(const QString &routeFile);

private:
    QString m_classNetDir;
    QString m_routeFile;
};
