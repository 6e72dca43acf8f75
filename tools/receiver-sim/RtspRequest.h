#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One request as it came over the session connection.
struct RtspRequest
{
    QByteArray raw;
    QString requestLine;
    QString method;
    QString uri;
    QString version;
    // Header lines in the order sent, names and values as written.
    QList<QPair<QString, QString>> headers;
    QByteArray body;
    bool contentLengthValid = true;

    // The first header of that name, matched without regard to case.
    QString header(const QString &name, bool *found = nullptr) const;
};
