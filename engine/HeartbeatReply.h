#pragma once

#include <QByteArray>

// The event a heartbeat reply body asks for: RECEIVER_REQUESTS_START or
// RECEIVER_REQUESTS_STOP for a JSON object whose "command" is 768, or 769
// and 770; -1 for anything else.
int heartbeatEventForReply(const QByteArray &body);
