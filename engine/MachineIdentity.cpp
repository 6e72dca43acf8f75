/*
 * Derives the name, IPv4 address and MAC address shown to the receiver. The name comes from an INI
 * file in the data folder. The addresses come from scanning the adapter list of a NetAdapters
 * source, skipping adapters whose descriptions contain certain words. Overloads taking a source
 * let the list be supplied; the others create a new source on each call.
 */
#include "MachineIdentity.h"

#include "DataFolder.h"

#include <QHostInfo>
#include <QSettings>

namespace {

bool usableAddress(const QString &address)
{
    // Empty, all-zero and loopback addresses do not count.
    return !address.isEmpty() && address != QLatin1String("0.0.0.0") && address != QLatin1String("127.0.0.1");
}

bool usbIn(const QString &name, const QVector<NetAdapter> &list)
{
    // The first adapter with that name decides; an unknown name counts as not USB.
    for (const NetAdapter &a : list) {
        if (a.name == name)
            return a.usb;
    }
    return false;
}

bool onlyZeros(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char('0'))
            return false;
    }
    return true;
}

} // namespace

QString machineName()
{
    return readClientName();
}

QString readClientName()
{
    QSettings ini(dataFolderPath() + QStringLiteral("/Kestro.ini"), QSettings::IniFormat);
    // People write this file by hand, in UTF-8.
    ini.setIniCodec("UTF-8");
    const QVariant value = ini.value(QStringLiteral("client_name"));
    // An unquoted name with a comma reads as a list; keep it whole.
    const QString name = value.type() == QVariant::StringList ? value.toStringList().join(QStringLiteral(", "))
                                                              : value.toString();
    // An empty or missing name falls back to the host name.
    return name.isEmpty() ? QHostInfo::localHostName() : name;
}

QString machineIP()
{
    return machineIP(*NetAdapters::create());
}

QString machineIP(const NetAdapters &source)
{
    const std::optional<QVector<NetAdapter>> list = source.adapters();
    if (!list)
        return QStringLiteral("UNKNOWN IP");
    // Only the first IPv4 address of each adapter is looked at. A wired adapter with a usable one
    // wins at once; among wireless adapters, the last usable one wins.
    QString wireless;
    for (const NetAdapter &a : *list) {
        const QString lower = a.description.toLower();
        if (lower.contains(QLatin1String("vmware")) || lower.contains(QLatin1String("virtual")))
            continue;
        const QString first = a.ipv4Addresses.value(0);
        const bool wired = lower.contains(QLatin1String("ethernet")) || a.description.contains(QLatin1String("PCI"))
            || a.type == NetAdapter::TypeEthernet;
        if (wired) {
            if (usableAddress(first))
                return first;
        } else if (a.type == NetAdapter::TypeWireless && usableAddress(first)) {
            wireless = first;
        }
    }
    // No list, or no usable wired or wireless address, gives UNKNOWN IP.
    return wireless.isEmpty() ? QStringLiteral("UNKNOWN IP") : wireless;
}

QString machineMacAddress()
{
    return permanentMacAddress();
}

QString permanentMacAddress()
{
    return permanentMacAddress(*NetAdapters::create());
}

QString permanentMacAddress(const NetAdapters &source)
{
    QString result;
    const std::optional<QVector<NetAdapter>> list = source.adapters();
    if (list) {
        for (const NetAdapter &a : *list) {
            const QString lower = a.description.toLower();
            if (lower.contains(QLatin1String("virtual")) || lower.contains(QLatin1String("direct"))
                || lower.contains(QLatin1String("vmware")))
                continue;
            // Only wireless adapters that are not on a USB bus are taken.
            if (a.type != NetAdapter::TypeWireless || usbIn(a.name, *list))
                continue;
            // The current address, as 12 hex digits without colons, is kept from the latest such
            // adapter. The search ends at the first adapter whose permanent address has at least 6
            // bytes.
            result = QString::fromLatin1(a.mac.left(6).toHex());
            if (a.permanentMac.size() >= 6) {
                result = formatMacWithColons(QString::fromLatin1(a.permanentMac.left(6).toHex()));
                break;
            }
        }
    }
    // An all-zero list address means none; the colons keep a read permanent
    // address of zeros as it is.
    return onlyZeros(result) ? QStringLiteral("UNKNOWN MAC") : result;
}

bool isUsbAdapter(const QString &name)
{
    return isUsbAdapter(name, *NetAdapters::create());
}

bool isUsbAdapter(const QString &name, const NetAdapters &source)
{
    const std::optional<QVector<NetAdapter>> list = source.adapters();
    return list && usbIn(name, *list);
}

QString formatMacWithColons(const QString &text)
{
    QString out;
    // Pairs of characters are joined by colons. An odd length leaves a one-digit last group, and
    // empty text gives empty text.
    for (int i = 0; i < text.size(); i += 2) {
        if (i > 0)
            out += QLatin1Char(':');
        out += text.midRef(i, 2);
    }
    return out;
}
