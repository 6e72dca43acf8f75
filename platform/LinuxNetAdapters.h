#pragma once

#include "NetAdapters.h"

// The adapter list of Linux: the interfaces the kernel reports, typed and
// described from sysfs, with the permanent address asked of the driver.
class LinuxNetAdapters : public NetAdapters
{
public:
    // classNetDir: the sysfs folder of the interfaces; another one for tests.
    explicit LinuxNetAdapters(QString classNetDir = QStringLiteral("/sys/class/net"));

    std::optional<QVector<NetAdapter>> adapters() const override;

    // Fills type, description and usb of the adapter named a.name from sysfs.
    void describe(NetAdapter &a) const;

    // The burnt-in address through the ethtool interface; empty when the
    // driver does not answer.
    static QByteArray readPermanentMac(const QString &name);

private:
    QString m_classNetDir;
};
