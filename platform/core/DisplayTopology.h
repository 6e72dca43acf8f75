#pragma once

#include <QRect>
#include <QString>
#include <QVector>

#include <memory>

struct DisplayDevice
{
    QString name;
    QRect geometry; // desktop coordinates
    bool primary = false;
};

// The desktop's display configuration: which displays take part, their
// modes, and the layout the desktop stretches over.
class DisplayTopology
{
public:
    virtual ~DisplayTopology() = default;

    // False when the configuration cannot be read.
    virtual bool devices(QVector<DisplayDevice> *devices) const = 0;
    // Gives the named display the size, keeping its top-left corner.
    virtual bool setMode(const QString &device, const QSize &size) = 0;
    // Lays the displays out side by side, none covering another, so that the
    // desktop extends over all of them.
    virtual bool extend() = 0;
    // Re-applies the layout stored from before a virtual monitor changed it;
    // does nothing when none is stored.
    virtual bool restore() = 0;

};
