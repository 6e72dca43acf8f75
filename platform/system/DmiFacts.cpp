/*
 * Answers two fixed WQL queries by reading one sysfs DMI attribute file for each under the root
 * folder. query needs both the query text and the property to match a Mappings row exactly; the
 * first matching row decides the result.
 */
#include "DmiFacts.h"

#include <QFile>

namespace {

struct Mapping
{
    const char *wql;
    const char *property;
    const char *attribute;
};

const Mapping Mappings[] = {
    {"SELECT * FROM Win32_ComputerSystemProduct", "Vendor", "sys_vendor"},
    {"SELECT * FROM Win32_BaseBoard", "Product", "board_name"},
};

} // namespace

DmiFacts::DmiFacts(QString root)
    : m_root(std::move(root))
{
}

std::optional<QString> DmiFacts::query(const QString &wql, const QString &property) const
{
    for (const Mapping &m : Mappings) {
        if (wql != QLatin1String(m.wql) || property != QLatin1String(m.property))
            continue;
        QFile file(m_root + QLatin1Char('/') + QLatin1String(m.attribute));
        // An unreadable attribute ends the search with nullopt; no later row is tried.
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        // The kernel ends each attribute with a line break.
        return QString::fromUtf8(file.readAll()).trimmed();
    }
    return std::nullopt;
}
