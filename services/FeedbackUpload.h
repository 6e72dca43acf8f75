#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

class QHttpMultiPart;

// The form one feedback upload posts: the log file, then the PC's
// description and the user's texts, each part with a Content-Disposition
// header only.
class FeedbackUpload
{
public:
    struct Texts
    {
        QString problem;
        QString enterprise;
        QString contact;
    };

    // The PC's description as the upload names it, read at upload time.
    static QList<QPair<QByteArray, QByteArray>> systemFields(const Texts &texts);
    // MAC without ":", "_", the date as yyyyMMdd, ".txt".
    static QString fileName(const QString &mac, const QDate &date);
    // The log rotates once it passes 5 MiB; room for the line that tips it.
    static constexpr qint64 MaxLogBytes = 0x500000 + 64 * 1024;

    // The log file as it is now, read once: at most its last MaxLogBytes,
    // empty when it cannot be read. The logger keeps appending and rotating
    // while an upload runs, and a streamed file that grows past the length
    // announced for it breaks the form.
    static QByteArray logSnapshot(const QString &path);
    // The multipart body.
    static QHttpMultiPart *build(const QByteArray &log, const QString &fileName,
                                 const QList<QPair<QByteArray, QByteArray>> &fields);
};
