#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One echo request to a host through the system's ping program, waiting at
// most three seconds for the answer.
class PingProbe
{
public:
    static constexpr int ReplyWaitSeconds = 3;

    virtual ~PingProbe() = default;

    // The round trip in whole milliseconds (at least 1), or nullopt when no
    // answer came back or ping could not be run.
    virtual std::optional<int> roundTrip(const QString &host);

    // The round trip of ping's report of one echo reply ("time=0.045 ms" or
    // "time<1ms"), rounded down, at least 1.
    static std::optional<int> parseRoundTrip(const QByteArray &output);
};
