#pragma once

#include "TouchContactFilter.h"
#include "TouchInjector.h"

// A virtual multitouch screen (protocol B, one slot per contact) created
// through /dev/uinput, its axes spanning the root window.
class UinputTouchInjector : public TouchInjector
{
public:
    explicit UinputTouchInjector(const QSize &rootSize);
    ~UinputTouchInjector() override;
    UinputTouchInjector(const UinputTouchInjector &) = delete;
    UinputTouchInjector &operator=(const UinputTouchInjector &) = delete;

    bool isValid() const { return m_fd >= 0; }

    void inject(const QVector<TouchContact> &frame) override;
    void releaseAll() override;

private:
    bool setUp(const QSize &rootSize);
    void emitEvent(int type, int code, int value);
    void finishFrame();

    int m_fd = -1;
    int m_nextTrackingId = 1;
    TouchContactFilter m_contacts;
};
