#pragma once

#include <QList>
#include <QPoint>
#include <QString>

// What the video channel does beyond recording every packet.
class VideoOptions
{
public:
    // "x,y;x,y;..." in decoded-picture pixels.
    bool setSamplePoints(const QString &text);
    // "MS" or "MS@AFTER", both in milliseconds.
    bool setStall(const QString &text);

    // The decoded colour at these points goes into the record for every picture.
    QList<QPoint> samplePoints;
    // A window with the picture, or a summary line a second without a display.
    bool show = false;
    // After stallAfterMs of video on a connection, its socket is not read for
    // stallMs (0: never), then reading resumes.
    int stallMs = 0;
    int stallAfterMs = 1000;
};
