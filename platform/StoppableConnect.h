#pragma once

#include <functional>

class QTcpSocket;

// Waits for a connection that has been started. A timed-out
// QAbstractSocket::waitForConnected abandons the attempt, so the wait cannot
// be cut into short blocking waits; the socket runs in a local event loop
// instead and keepWaiting is asked in between.
class StoppableConnect
{
public:
    static constexpr int CheckMs = 50;

    // True once connected; false after timeoutMs, on a refusal or error, or
    // as soon as keepWaiting says false.
    static bool wait(QTcpSocket &socket, int timeoutMs, const std::function<bool()> &keepWaiting);
};
