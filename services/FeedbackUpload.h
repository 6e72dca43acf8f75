#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

class QHttpMultiPart;
class QIODevice;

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
    // The multipart body; the log device becomes its child and is streamed.
    static QHttpMultiPart *build(QIODevice *log, const QString &fileName,
                                 const QList<QPair<QByteArray, QByteArray>> &fields);
};
