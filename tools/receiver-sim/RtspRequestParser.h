#pragma once

#include "RtspRequest.h"

#include <QByteArray>

// Cuts the session byte stream into requests: a request line, header lines
// up to an empty line (all ending in CR LF), then as many body bytes as
// Content-Length announces.
class RtspRequestParser
{
public:
    void feed(const QByteArray &bytes);

    // Takes the next complete request out of the stream.
    bool next(RtspRequest *request);

    // True once the stream can no longer be a request (head too large).
    bool broken() const { return m_broken; }
    QByteArray pending() const { return m_buffer; }

    static constexpr int MaxHeadBytes = 65536;
    static constexpr int MaxBodyBytes = 1 << 20;

private:
    QByteArray m_buffer;
    bool m_broken = false;
};
