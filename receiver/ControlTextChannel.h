#pragma once

#include <QByteArray>
#include <QString>

// The receiver's control text channel on TCP 8121: a command word on its own
// line, then argument lines, every line ending in CR LF. Arguments lose any
// CR and LF of their own, so a value can never end its line early or smuggle
// in a further line. Replies are not framed.
class ControlTextChannel
{
public:
    static constexpr quint16 Port = 8121;

    // Arguments are ASCII except the host name, sent as Latin-1 with "?"
    // for characters outside it.
    static QByteArray passwordConfigRequest(const QString &hostName);
    static QByteArray checkPasswordRequest(const QString &digits);
    static QByteArray serverInfoRequest();
    static QByteArray mirrorTouchEvent(int type, int x, int y);
    static QByteArray keyEvent(int keyCode);
    static QByteArray pinCodeHeartBeat();

    // A reply read as text: the bytes before the first NUL, as UTF-8.
    static QString replyText(const QByteArray &reply);
};
