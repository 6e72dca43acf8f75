#pragma once

#include "ControlTextChannel.h"
#include "StopCheck.h"

#include <QByteArray>
#include <QString>


// One CHECKPASSWORD exchange with a receiver: a connection of its own, one
// request, one unframed reply. It blocks the calling thread for up to
// ConnectTimeoutMs + ReplyTimeoutMs, asking stopped every StopCheckMs.
class PasswordCheck
{
public:
    static constexpr int ConnectTimeoutMs = 4000;
    static constexpr int ReplyTimeoutMs = 4000;
    static constexpr int StopCheckMs = 50;

    // True when the receiver at ip answered with a text that contains
    // "success"; false when it cannot be reached, stays silent or refuses,
    // and as soon as stopped (when given) says true.
    static bool run(const QString &ip, const QString &digits, quint16 port = ControlTextChannel::Port,
                    const StopCheck &stopped = {});

    // The reply's text (before any NUL) holds "success", case-sensitive.
    static bool accepts(const QByteArray &reply);
};
