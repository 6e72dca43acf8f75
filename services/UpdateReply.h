#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The update service's JSON answer, read field by field with the type rules
// the service's replies are known to need. Pure: no settings, no log.
struct UpdateReply
{
    enum class Status {
        // Not JSON, or longer than MaxSize.
        Malformed,
        // JSON, but not an object: nothing is read.
        NotAnObject,
        // "code" other than 0: the service declined to answer.
        Refused,
        // "code" 0: the other fields say whether an update is offered.
        Answered,
    };

    // Far above any real answer; a longer body is not parsed at all.
    static constexpr int MaxSize = 256 * 1024;

    Status status = Status::Malformed;
    // A number (truncated, clamped to int), a numeric string or a boolean;
    // anything else 0.
    int code = 0;
    // Only a JSON true.
    bool needUpdate = false;
    // Only a string of decimal digits; a JSON number reads as 0.
    int versionCode = 0;
    // "versionCode" as the service wrote it when a JSON string, else empty:
    // the offered version that names the downloaded package.
    QString versionText;
    // Trimmed and parsed tolerantly; empty when absent.
    QUrl packageUrl;
    QString md5Code;
    // Percent-encoded UTF-8, see decodeUpdateInfo.
    QString updateInfo;
    bool forceUpdate = false;

    static UpdateReply parse(const QByteArray &body);

    // The text the user reads: the "%XX" escapes of the UTF-8 bytes decoded
    // ("+" and a "%" without two hex digits stay as they are), cut at the
    // first zero byte.
    static QString decodeUpdateInfo(const QString &updateInfo);

    bool operator==(const UpdateReply &other) const;
};
