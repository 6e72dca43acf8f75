/*
 * Builds the text commands for the receiver's control channel and reads its replies; each request
 * is a command word followed by its arguments, one per line.
 */
#include "ControlTextChannel.h"

namespace {

const QByteArray LineEnd = QByteArrayLiteral("\r\n");

QByteArray line(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text.toLatin1() + LineEnd;
}

QByteArray line(int number)
{
    return QByteArray::number(number) + LineEnd;
}

} // namespace

QByteArray ControlTextChannel::passwordConfigRequest(const QString &hostName)
{
    return "GETPASSWORDCONFIG" + LineEnd + line(hostName);
}

QByteArray ControlTextChannel::checkPasswordRequest(const QString &digits)
{
    // The extra CR LF after the digits leaves an empty line that ends the request, as in the
    // heartbeat.
    return "CHECKPASSWORD" + LineEnd + line(digits) + LineEnd;
}

QByteArray ControlTextChannel::serverInfoRequest()
{
    return "getserverinfo" + LineEnd + "windows" + LineEnd;
}

QByteArray ControlTextChannel::pinCodeHeartBeat()
{
    return "PinCodeHeartBeat hello" + LineEnd + LineEnd;
}

QByteArray ControlTextChannel::mirrorTouchEvent(int type, int x, int y)
{
    // For example, type 1 at (10, 20) gives MIRRORTOUCHEVENT, then 1, then {10,20}, each line
    // ending in CR LF.
    return "MIRRORTOUCHEVENT" + LineEnd + line(type) + '{' + QByteArray::number(x) + ',' + QByteArray::number(y) + '}'
        + LineEnd;
}

QByteArray ControlTextChannel::keyEvent(int keyCode)
{
    return "KEYEVENT" + LineEnd + line(keyCode);
}

QString ControlTextChannel::replyText(const QByteArray &reply)
{
    const int nul = reply.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? reply : reply.left(nul));
}
