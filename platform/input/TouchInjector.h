#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

#include <memory>

class InputInjector;

// One finger in a touch frame, in root-window coordinates.
struct TouchContact
{
    enum Phase { Down, Update, Up };

    int id = 0; // 0 or 1
    Phase phase = Up;
    QPoint position;
    QRect area; // the contact's extent, set when it goes down

    bool operator==(const TouchContact &o) const
    {
        return id == o.id && phase == o.phase && position == o.position && area == o.area;
    }
};

// Injects touch frames of up to two contacts. The real backends drop a
// contact that moves or lifts without being down, or goes down twice, as the
// system's touch injection refuses it.
class TouchInjector
{
public:
    static constexpr int MaxContacts = 2;

    virtual ~TouchInjector() = default;

    virtual void inject(const QVector<TouchContact> &frame) = 0;
    // Lifts every contact still down.
    virtual void releaseAll() = 0;

    // A multitouch device through uinput when /dev/uinput can be opened for
    // writing (the device covers rootSize), else the first contact as the
    // pointer through the given injector, which must outlive the result.
    static std::unique_ptr<TouchInjector> create(InputInjector &pointer, const QSize &rootSize);
};
