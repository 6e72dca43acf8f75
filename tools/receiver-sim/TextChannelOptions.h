#pragma once

#include <QString>

// How the simulated control text channel (TCP 8121) answers.
class TextChannelOptions
{
public:
    enum class PollMode { Answer, Silent, CloseAfter };

    static bool accepts(const QString &option);
    // False when the value is bad.
    bool take(const QString &option, const QString &value);
    static QString help();

    quint16 port = 8121;
    PollMode pollMode = PollMode::Answer;
    // For CloseAfter: polls answered before the connection is closed.
    int closeAfter = 0;
    // Empty: every password is accepted.
    QString password;
    // CHECKPASSWORD is recorded and never answered; the connection stays.
    bool passwordCheckSilent = false;
    // PinCodeHeartBeat: answered while fewer than this many came (-1: all).
    int heartbeatAnswers = -1;
    QString serverInfo = QStringLiteral("{\"status\":\"normal\",\"ops_ip\":\"\"}");
};
