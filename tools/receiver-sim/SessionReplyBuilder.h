#pragma once

#include <QByteArray>

class SimulatorOptions;
struct RtspRequest;

// Builds the bytes the simulated receiver answers a session request with.
class SessionReplyBuilder
{
public:
    // Faults shape the replies only when faulty is true.
    SessionReplyBuilder(const SimulatorOptions &options, bool faulty);

    // "RTSP/1.0 200 OK", the request's CSeq and "Content-Length: 0". One
    // builder serves one connection: replies numbered per connection count
    // the replies it built.
    QByteArray plain(const RtspRequest &request);
    // The same with the property list that names the stream ports.
    QByteArray audioSetup(const RtspRequest &request);

    // A reply to no request, numbered 0.
    static QByteArray extraZeroReply();

    // Where a split reply is cut: after the header block when a body
    // follows, else after the status line.
    static int splitPoint(const QByteArray &reply);

    static constexpr int BigBodyPadding = 6000;

private:
    QByteArray reply(const RtspRequest &request, const QByteArray &body);

    const SimulatorOptions &m_options;
    bool m_faulty;
    int m_built = 0;
};
