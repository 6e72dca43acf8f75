#pragma once

#include "StopCheck.h"

class QTcpSocket;

// Waits for a connection that has been started. A timed-out
// QAbstractSocket::waitForConnected abandons the attempt, so the wait cannot
// be cut into short blocking waits; the socket runs in a local event loop
// instead and stopped is asked in between.
class StoppableConnect
{
public:
    static constexpr int CheckMs = 50;

    // True once connected; false after timeoutMs, on a refusal or error, or
    // as soon as stopped says true.
    static bool wait(QTcpSocket &socket, int timeoutMs, const StopCheck &stopped);
};
