/*
 * Describes this machine from a replaceable set of sources. The set is built on first use under a
 * mutex and copied out by each getter, so setSources redirects every later read while calls
 * already in progress keep the set they copied. The adapter getters read a fresh list each time
 * and classify adapters as virtual, wired or wireless from description text and type. The
 * remaining getters format memory, processor, board, composition and wireless facts, giving empty
 * text when a source has nothing.
 */
#include "PlatformWindow.h"

#include "CompositionState.h"
#include "CpuInfo.h"
#include "DmiFacts.h"
#include "MemoryStatus.h"
#include "NetAdapters.h"
#include "QsLog.h"
#include "WirelessLink.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

const char ApplicationName[] = "BrivanoClient";
const char VersionName[] = "1.3.0.827";
const char VersionCode[] = "50";
const int MacBytes = 6;

QMutex s_sourcesLock;
std::shared_ptr<const PlatformWindow::Sources> s_sources;

PlatformWindow::Sources sources()
{
    QMutexLocker lock(&s_sourcesLock);
    // Creating the sources lazily under the lock means concurrent first calls build the system
    // sources only once.
    if (!s_sources)
        s_sources = std::make_shared<const PlatformWindow::Sources>(PlatformWindow::systemSources());
    return *s_sources;
}

// One read of the adapter list; an unreadable list counts as no adapters.
QVector<NetAdapter> adapterList()
{
    return sources().adapters->adapters().value_or(QVector<NetAdapter>());
}

bool isVirtual(const NetAdapter &a)
{
    // Case-insensitive substring tests on the description decide which adapters are virtual,
    // whatever their type.
    const QString lower = a.description.toLower();
    return lower.contains(QLatin1String("vmware")) || lower.contains(QLatin1String("virtual"));
}

bool isWired(const NetAdapter &a)
{
    // Virtual adapters are never wired. Otherwise the description wins over the type, and its
    // "PCI" test is case-sensitive. So a wireless-type adapter whose description contains "PCI"
    // counts as wired and not as wireless.
    return !isVirtual(a)
        && (a.description.toLower().contains(QLatin1String("ethernet")) || a.description.contains(QLatin1String("PCI"))
            || a.type == NetAdapter::TypeEthernet);
}

bool isWireless(const NetAdapter &a)
{
    return !isVirtual(a) && !isWired(a) && a.type == NetAdapter::TypeWireless;
}

QString firstAddress(const NetAdapter &a)
{
    // Empty when the adapter has no IPv4 address, which isUsable then rejects.
    return a.ipv4Addresses.value(0);
}

// An adapter without any address has none to offer either.
bool isUsable(const QString &address)
{
    return !address.isEmpty() && address != QLatin1String("0.0.0.0") && address != QLatin1String("127.0.0.1");
}

// Six bytes as 12 lower-case hex digits, zero-padded.
QString macHex(const QByteArray &address)
{
    QByteArray bytes = address.left(MacBytes);
    // Short input is padded and long input is cut to six bytes: bytes 01 02 03 04 give
    // "010203040000".
    bytes.append(QByteArray(MacBytes - bytes.size(), '\0'));
    return QString::fromLatin1(bytes.toHex());
}

bool onlyZeros(const QString &digits)
{
    // Empty text counts as all zeros.
    return std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == QLatin1Char('0'); });
}

// Drivers without a burnt-in address report zeros through ethtool.
bool toldPermanent(const NetAdapter &a)
{
    return a.permanentMac.size() >= MacBytes && !onlyZeros(macHex(a.permanentMac));
}

QString textFromBuffer(bool found, const char *buffer)
{
    return found ? QString::fromUtf8(buffer) : QString();
}

} // namespace

PlatformWindow::Sources PlatformWindow::systemSources()
{
    Sources s;
    s.adapters = NetAdapters::create();
    s.dmi = std::make_shared<DmiFacts>();
    s.memory = std::make_shared<MemoryStatus>();
    s.cpu = std::make_shared<CpuInfo>();
    s.wireless = std::make_shared<WirelessLink>();
    return s;
}

void PlatformWindow::setSources(const Sources &sources)
{
    QMutexLocker lock(&s_sourcesLock);
    s_sources = std::make_shared<const Sources>(sources);
}

QString PlatformWindow::getLocalIP()
{
    return pickLocalIPv4();
}

QString PlatformWindow::pickLocalIPv4()
{
    QString wireless;
    for (const NetAdapter &a : adapterList()) {
        const QString address = firstAddress(a);
        if (!isUsable(address))
            continue;
        if (isWired(a))
            return address;
        if (isWireless(a))
            wireless = address;
    }
    return wireless.isEmpty() ? QStringLiteral("UNKNOWN IP") : wireless;
}

QString PlatformWindow::getMacAddress()
{
    return preferredAdapterMac();
}

QString PlatformWindow::preferredAdapterMac()
{
    const QString wireless = adapterMacOfType(NetAdapter::TypeWireless);
    return wireless.isEmpty() ? adapterMacOfType(NetAdapter::TypeEthernet) : wireless;
}

QString PlatformWindow::adapterMacOfType(int type)
{
    QString candidate;
    for (const NetAdapter &a : adapterList()) {
        if (a.type != type)
            continue;
        candidate = macHex(a.mac);
        if (toldPermanent(a)) {
            candidate = macHex(a.permanentMac);
            break;
        }
    }
    // With no adapter of the type the candidate stays empty, which onlyZeros accepts, so the
    // result is empty too.
    return onlyZeros(candidate) ? QString() : candidate.toUpper();
}

QString PlatformWindow::getVendor()
{
    char buffer[WmiBufferSize] = {};
    const bool found = wmiQuery(QStringLiteral("SELECT * FROM Win32_ComputerSystemProduct"), QStringLiteral("Vendor"),
                                buffer, WmiBufferSize);
    return textFromBuffer(found, buffer);
}

QString PlatformWindow::getBoardProduct()
{
    char buffer[WmiBufferSize] = {};
    const bool found
        = wmiQuery(QStringLiteral("SELECT * FROM Win32_BaseBoard"), QStringLiteral("Product"), buffer, WmiBufferSize);
    return textFromBuffer(found, buffer);
}

bool PlatformWindow::wmiQuery(const QString &query, const QString &property, char *buffer, int size)
{
    // A null or zero-sized buffer is left untouched.
    if (!buffer || size < 1)
        return false;
    const std::optional<QString> value = sources().dmi->query(query, property);
    if (!value)
        return false;
    const QByteArray bytes = value->toUtf8();
    // Longer values are truncated: with size 4, a value "ABCDEF" becomes "ABC" plus the
    // terminator.
    const int n = std::min(bytes.size(), size - 1);
    std::memcpy(buffer, bytes.constData(), size_t(n));
    buffer[n] = '\0';
    return true;
}

QString PlatformWindow::getUserName()
{
    QStringList entries;
    // The environment is read as "NAME=value" entries in its own order. For each pattern, only the
    // first entry that fully matches is tried.
    for (char **entry = ::environ; entry && *entry; ++entry)
        entries << QString::fromLocal8Bit(*entry);
    for (const char *pattern : {"USERNAME.*", "USER.*", "USERDOMAIN.*", "HOSTNAME.*", "DOMAINNAME.*"}) {
        const QRegularExpression re(QRegularExpression::anchoredPattern(QLatin1String(pattern)),
                                    QRegularExpression::DotMatchesEverythingOption);
        const auto match = std::find_if(entries.cbegin(), entries.cend(),
                                        [&re](const QString &entry) { return re.match(entry).hasMatch(); });
        if (match == entries.cend())
            continue;
        const QStringList parts = match->split(QLatin1Char('='));
        // An entry whose value itself contains '=' splits into more parts and falls through to the
        // next pattern; "USER=x" yields "x". Since "USER.*" matches any name starting with USER,
        // an earlier entry such as USERDOMAIN can be the one found for it.
        if (parts.size() == 2)
            return parts[1];
    }
    return QStringLiteral("unknown");
}

QString PlatformWindow::getMemoryInfo()
{
    const std::optional<MemoryStatus::Amounts> memory = sources().memory->read();
    if (!memory)
        return QString();
    // Shifting by 20 turns bytes into whole MiB, rounding down: 8589934592 total bytes print as
    // 8192MB.
    return QString::asprintf("Physical Memory: %lluMB Total, %lluMB Free%s",
                             static_cast<unsigned long long>(memory->totalBytes >> 20),
                             static_cast<unsigned long long>(memory->availableBytes >> 20),
                             " (NOTE: 2 or 4 gigs max is normal for 32bit programs)");
}

QString PlatformWindow::getCpuInfo()
{
    const std::optional<CpuInfo::Processor> cpu = sources().cpu->read();
    if (!cpu)
        return QString();
    // Without a clock speed only the processor name is shown. With 2400 it reads "<name> 2400MHz".
    return cpu->mhz ? cpu->name + QLatin1Char(' ') + QString::number(*cpu->mhz) + QLatin1String("MHz") : cpu->name;
}

QString PlatformWindow::getOsName()
{
    return QSysInfo::prettyProductName();
}

QString PlatformWindow::getVersionText()
{
    return QString::asprintf("%s:%s  %s", ApplicationName, VersionName, VersionCode);
}

QString PlatformWindow::getAeroState()
{
    const std::optional<bool> compositing = CompositionState::isCompositing();
    // Empty when the compositing state cannot be read.
    if (!compositing)
        return QString();
    return QString::asprintf("Aero is %s (Aero is always on for windows 8 and above)",
                             *compositing ? "Enabled" : "Disabled");
}

QString PlatformWindow::getAdaptersText()
{
    QString text;
    for (const NetAdapter &a : adapterList()) {
        if (isVirtual(a))
            continue;
        // Every non-virtual adapter gets its description line, even without an address. Only wired
        // and wireless ones then get an address line, with the gateway and the current MAC in
        // lower-case hex.
        text += a.description + QLatin1String("\r\n");
        const QString address = firstAddress(a);
        if (!isUsable(address))
            continue;
        const QString format = isWired(a) ? QStringLiteral("ETHERNET: %1 GateWay: %2 MAC: %3\r\n")
            : isWireless(a)               ? QStringLiteral("WLAN: %1 GateWay: %2 MAC: %3\r\n")
                                          : QString();
        if (!format.isEmpty())
            text += format.arg(address, a.gateway, macHex(a.mac));
    }
    return text;
}

QString PlatformWindow::getWlanInfo()
{
    const std::optional<WirelessLink::Connection> link = sources().wireless->connected();
    if (!link)
        return QString();
    // Padding with zero bytes, or cutting, to exactly six bytes keeps the six reads below in
    // range.
    const QByteArray bytes = link->bssid.leftJustified(MacBytes, '\0', true);
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    const QString bssid = QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    // The address part comes from pickLocalIPv4, so it may be "UNKNOWN IP".
    const QString text = QStringLiteral("ssid: %1 bssid: %2 signal: %3")
                             .arg(QString::fromUtf8(link->ssid), bssid, QString::number(link->strength))
        + QLatin1String(" IP: ") + pickLocalIPv4();
    QLOG_DEBUG() << text;
    return text;
}
