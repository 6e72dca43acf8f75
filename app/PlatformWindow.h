#pragma once

#include <QObject>
#include <QString>

#include <memory>

class CpuInfo;
class DmiFacts;
class MemoryStatus;
class NetAdapters;
class WirelessLink;

// Texts that describe this PC, for the start-up log, the feedback upload and
// the update check. Never constructed: every getter is static, computes its
// text anew and may run on any thread.
class PlatformWindow : public QObject
{
    Q_OBJECT

public:
    PlatformWindow() = delete;

    // Where the getters read the machine's facts.
    struct Sources
    {
        std::shared_ptr<const NetAdapters> adapters;
        std::shared_ptr<const DmiFacts> dmi;
        std::shared_ptr<const MemoryStatus> memory;
        std::shared_ptr<const CpuInfo> cpu;
        std::shared_ptr<const WirelessLink> wireless;
    };
    // This system's own sources, the ones in use until setSources.
    static Sources systemSources();
    // Replaces the sources of every later call; tests hand in fakes here.
    static void setSources(const Sources &sources);

    // pickLocalIPv4().
    static QString getLocalIP();
    // The first wired adapter's address, else the last wireless one's, else
    // "UNKNOWN IP".
    static QString pickLocalIPv4();
    // preferredAdapterMac().
    static QString getMacAddress();
    // The Wi-Fi adapters' MAC, else the Ethernet adapters'.
    static QString preferredAdapterMac();
    // 12 upper-case hex digits: the permanent address of the first adapter of
    // the type whose driver tells it, else the current address of the last
    // one; empty when that is missing or all zero.
    static QString adapterMacOfType(int type);
    static QString getVendor();
    static QString getBoardProduct();
    // Copies the property of the query's first row into buffer, at most
    // size - 1 bytes and zero-terminated; false when there is none.
    static bool wmiQuery(const QString &query, const QString &property, char *buffer, int size);
    // From the process environment, else "unknown".
    static QString getUserName();
    static QString getMemoryInfo();
    static QString getCpuInfo();
    static QString getOsName();
    static QString getVersionText();
    static QString getAeroState();
    // One description line per adapter that is not virtual, with an address
    // line after those that have a usable address; "\r\n" line ends.
    static QString getAdaptersText();
    // The connected wireless network and the local address in one line, also
    // written to the log; empty when no wireless network is connected.
    static QString getWlanInfo();

    static constexpr int WmiBufferSize = 512;
};
