#pragma once

#include <QHash>
#include <QString>
#include <QTemporaryDir>

class QWidget;

// Style sheets' pictures enlarged for a window scaled above 1. The style
// sheet image property only ever shrinks a picture to its widget, so a
// picture drawn at its 1920 size would stay that small in a window twice
// as large: the sheets are pointed at copies enlarged by the scale, which
// the widgets then shrink to their scaled size as they do at scale 1.
class ScaledPictures
{
public:
    explicit ScaledPictures(float scale);

    // The sheet with every image:url(:/...) naming its enlarged copy; the
    // sheet unchanged at scale 1 or where no copy could be written.
    QString restyle(const QString &styleSheet);
    // Restyles root and every widget under it.
    void apply(QWidget *root);

private:
    QString copyOf(const QString &resource);

    float scale;
    QTemporaryDir dir;
    QHash<QString, QString> copies;
};
