#pragma once

#include <QtGlobal>

#include <mutex>

// Bounds one kind of log line that a peer can trigger: at most `perWindow`
// lines in each window of `windowMs`; the occurrences past that are only
// counted, and the next line let through carries their number, so that the
// log says how much was left out without a line per occurrence.
//
//     static LogRateLimit limit;
//     quint64 skipped = 0;
//     if (limit.admit(&skipped))
//         QLOG_WARN() << "Bad header line" << PeerText(line) << LogRateLimit::more(skipped);
//
// Safe to share between threads (one instance per kind of line, often a
// function-level static).
class LogRateLimit
{
public:
    static constexpr int DefaultPerWindow = 3;
    static constexpr quint32 DefaultWindowMs = 1000;

    explicit LogRateLimit(int perWindow = DefaultPerWindow, quint32 windowMs = DefaultWindowMs);

    // True when this occurrence may be logged now; *skipped then holds the
    // occurrences left out since the last line let through (0 for none).
    bool admit(quint64 *skipped);
    // The same at a given time in ms (the tick clock's by default); for tests.
    bool admitAt(quint32 nowMs, quint64 *skipped);

    // "" for 0, else "(N more since the last line)" for the end of a line.
    static QString more(quint64 skipped);

private:
    std::mutex m_mutex;
    const int m_perWindow;
    const quint32 m_windowMs;
    bool m_started = false;
    quint32 m_windowStart = 0;
    int m_inWindow = 0;
    quint64 m_skipped = 0;
};
