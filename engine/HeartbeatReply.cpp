#include "HeartbeatReply.h"

#include "KSWindowsSDK.h"
#include "QsLog.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

int heartbeatEventForReply(const QByteArray &body)
{
    if (body.isEmpty())
        return -1;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return -1;
    const QVariantMap map = doc.object().toVariantMap();
    if (!map.contains(QStringLiteral("command")))
        return -1;
    switch (map.value(QStringLiteral("command")).toInt()) {
    case 768:
        QLOG_DEBUG() << "recv start command from receiver";
        return RECEIVER_REQUESTS_START;
    case 769:
        QLOG_DEBUG() << "recv stop command from receiver";
        return RECEIVER_REQUESTS_STOP;
    case 770:
        QLOG_DEBUG() << "recv pause command from receiver";
        return RECEIVER_REQUESTS_STOP;
    default:
        return -1;
    }
}
