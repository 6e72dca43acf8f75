#pragma once

#include <QString>

#include <optional>

// The computer facts that WMI answers for the product and the base board,
// read from the firmware's DMI tables as sysfs shows them.
class DmiFacts
{
public:
    // root: the folder of the DMI attributes; another one for tests.
    explicit DmiFacts(QString root = QStringLiteral("/sys/class/dmi/id"));

    // The value of a property of the first row of a WQL query; nullopt for a
    // query or property without a DMI counterpart, or an unreadable one.
    std::optional<QString> query(const QString &wql, const QString &property) const;

private:
    QString m_root;
};
