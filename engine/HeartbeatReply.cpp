/*
 * Turns a heartbeat reply body into the receiver's command, and that command into the event
 * reported to the caller. The parser accepts only commands the event mapping knows, so the two
 * stay in step.
 */
#include "HeartbeatReply.h"

#include "KSWindowsSDK.h"
#include "QsLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace {
constexpr int StartCommand = 768;
constexpr int StopCommand = 769;
constexpr int PauseCommand = 770;
} // namespace

int heartbeatCommandForReply(const QByteArray &body)
{
    if (body.isEmpty())
        return 0;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return 0;
    const QVariantMap map = doc.object().toVariantMap();
    if (!map.contains(QStringLiteral("command")))
        return 0;
    // toInt also converts numeric text, so {"command":"769"} gives 769, while text that is not a
    // number gives 0.
    const int command = map.value(QStringLiteral("command")).toInt();
    // Example: 771 maps to -1 below, so its body yields 0.
    return heartbeatEventForCommand(command) < 0 ? 0 : command;
}

int heartbeatEventForCommand(int command)
{
    switch (command) {
    case StartCommand:
        return RECEIVER_REQUESTS_START;
    case StopCommand:
    case PauseCommand:
        return RECEIVER_REQUESTS_STOP;
    default:
        return -1;
    }
}

void logHeartbeatCommand(int command)
{
    switch (command) {
    case StartCommand:
        QLOG_DEBUG() << "recv start command from receiver";
        break;
    case StopCommand:
        QLOG_DEBUG() << "recv stop command from receiver";
        break;
    case PauseCommand:
        QLOG_DEBUG() << "recv pause command from receiver";
        break;
    default:
        break;
    }
}
