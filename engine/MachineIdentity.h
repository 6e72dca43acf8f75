#pragma once

#include "NetAdapters.h"

#include <QString>

// How the engine introduces this PC to the receiver: name, IPv4 address and
// MAC address. Computed anew on every call; safe on any thread.

// The name the receiver shows: readClientName().
QString machineName();

// "client_name" of Kestro.ini in the data folder, else the host name.
QString readClientName();

// The local IPv4 address, a wired adapter first, else "UNKNOWN IP".
QString machineIP();
QString machineIP(const NetAdapters &source);

// permanentMacAddress().
QString machineMacAddress();

// The permanent address of the built-in Wi-Fi adapter as aa:bb:cc:dd:ee:ff;
// 12 digits without colons when only its current address is known; else
// "UNKNOWN MAC".
QString permanentMacAddress();
QString permanentMacAddress(const NetAdapters &source);

// Whether the adapter of that name hangs on a USB bus.
bool isUsbAdapter(const QString &name);
bool isUsbAdapter(const QString &name, const NetAdapters &source);

// "aabbccddeeff" -> "aa:bb:cc:dd:ee:ff"
QString formatMacWithColons(const QString &text);
