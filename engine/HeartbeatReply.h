#pragma once

#include <QByteArray>

// The receiver's command in a heartbeat reply body: 768 (start), 769 (stop)
// or 770 (pause) as the "command" of a JSON object, a number or a numeric
// text; 0 for anything else.
int heartbeatCommandForReply(const QByteArray &body);

// RECEIVER_REQUESTS_START for 768, RECEIVER_REQUESTS_STOP for 769 and 770,
// -1 for anything else.
int heartbeatEventForCommand(int command);

// Writes the command's Debug line.
void logHeartbeatCommand(int command);
