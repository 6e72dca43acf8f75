#pragma once

#include "StopCheck.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The receiver's server information over its control text channel, and the
// OPS address it may name for the cast.
class ServerInfo
{
public:
    static constexpr int ConnectTimeoutMs = 6000;
    static constexpr int ReplyWaitMs = 2000;
    static constexpr int StepMs = 50;

    // The first bytes the receiver answers with, as text; empty on any
    // failure. Blocks for up to eight seconds, or until stopped() says true
    // (asked every StepMs).
    static QString requestServerInfo(const QString &address, const StopCheck &stopped);
    // The "ops_ip" of a reply whose "status" says "union" (double quotes
    // removed from both); only a dotted IPv4 address is taken, since the
    // screen is sent wherever it points.
    static std::optional<QString> opsAddress(const QByteArray &reply);
};
