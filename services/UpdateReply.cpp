/*
 * Turns the update service's raw reply body into an UpdateReply and decodes its update text. parse
 * rejects an oversized or non-JSON body by leaving the default Malformed status. It then reads
 * each field with a fixed type rule through the helpers in the anonymous namespace, which map
 * anything unexpected to 0 or false. decodeUpdateInfo is kept apart from parse, so the stored
 * updateInfo stays as the service sent it.
 */
#include "UpdateReply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// A double converted without undefined behaviour: huge values saturate, so
// they never read as 0.
int truncatedInt(double value)
{
    // NaN has no int value, so it reads as 0. For example, 2.9 gives 2 and -2.9 gives -2, since
    // the final cast truncates toward zero, while 1e20 gives the int maximum.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

int decimalText(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // A string that is not a whole decimal number, the empty string included, counts as 0.
    return ok ? value : 0;
}

int codeOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double:
        return truncatedInt(value.toDouble());
    case QJsonValue::String:
        return decimalText(value.toString());
    default:
        return 0;
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only "%" with two hex digits is an escape; any other "%" stays as it is.
QByteArray percentDecoded(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // i + 2 < size makes sure both digits exist before they are read. For example, "%e4%b8%ad"
        // yields three bytes, while a "%4" at the end or "%zz" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out.append(char(hexDigit(text[i + 1]) << 4 | hexDigit(text[i + 2])));
            // Together with the loop's ++i, this moves past the whole three-character escape.
            i += 2;
        } else {
            out.append(text[i]);
        }
    }
    return out;
}

bool isTrue(const QJsonValue &value)
{
    // A string "true" or the number 1 reads as false here.
    return value.isBool() && value.toBool();
}

} // namespace

UpdateReply UpdateReply::parse(const QByteArray &body)
{
    UpdateReply reply;
    // An oversized body returns with its status still Malformed and never reaches the JSON parser.
    if (body.size() > MaxSize)
        return reply;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return reply;
    if (!document.isObject()) {
        reply.status = Status::NotAnObject;
        return reply;
    }
    const QJsonObject object = document.object();
    reply.code = codeOf(object.value(QLatin1String("code")));
    // A missing "code" reads as 0, so a reply without it counts as Answered.
    reply.status = reply.code == 0 ? Status::Answered : Status::Refused;
    reply.needUpdate = isTrue(object.value(QLatin1String("needUpdate")));
    const QJsonValue version = object.value(QLatin1String("versionCode"));
    // For example, "42" gives 42 with text "42", and the number 42 gives 0 with empty text. "4.2"
    // gives 0 but keeps "4.2" as text.
    reply.versionCode = version.isString() ? decimalText(version.toString()) : 0;
    reply.versionText = version.isString() ? version.toString() : QString();
    // A missing or non-string value becomes an empty string and so an empty QUrl.
    reply.packageUrl = QUrl(object.value(QLatin1String("packageUrl")).toString().trimmed(), QUrl::TolerantMode);
    reply.md5Code = object.value(QLatin1String("md5Code")).toString();
    reply.updateInfo = object.value(QLatin1String("updateInfo")).toString();
    reply.forceUpdate = isTrue(object.value(QLatin1String("force_update")));
    return reply;
}

QString UpdateReply::decodeUpdateInfo(const QString &updateInfo)
{
    QByteArray bytes = percentDecoded(updateInfo.toUtf8());
    // A "%00" escape, or a raw zero byte, ends the text there.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

bool UpdateReply::operator==(const UpdateReply &other) const
{
    return status == other.status && code == other.code && needUpdate == other.needUpdate
        && versionCode == other.versionCode && versionText == other.versionText && packageUrl == other.packageUrl
        && md5Code == other.md5Code && updateInfo == other.updateInfo && forceUpdate == other.forceUpdate;
}
