#include "UinputTouchInjector.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int Pressure = 320;
constexpr int MaxPressure = 1024;
constexpr int Orientation = 90;

bool setAxis(int fd, int code, int minimum, int maximum)
{
    uinput_abs_setup abs;
    std::memset(&abs, 0, sizeof abs);
    abs.code = quint16(code);
    abs.absinfo.minimum = minimum;
    abs.absinfo.maximum = maximum;
    return ioctl(fd, UI_SET_ABSBIT, code) == 0 && ioctl(fd, UI_ABS_SETUP, &abs) == 0;
}

} // namespace

UinputTouchInjector::UinputTouchInjector(const QSize &rootSize)
{
    if (rootSize.isEmpty())
        return;
    m_fd = open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd >= 0 && !setUp(rootSize)) {
        close(m_fd);
        m_fd = -1;
    }
}

UinputTouchInjector::~UinputTouchInjector()
{
    if (m_fd < 0)
        return;
    releaseAll();
    ioctl(m_fd, UI_DEV_DESTROY);
    close(m_fd);
}

bool UinputTouchInjector::setUp(const QSize &rootSize)
{
    const int w = rootSize.width() - 1;
    const int h = rootSize.height() - 1;
    bool ok = ioctl(m_fd, UI_SET_EVBIT, EV_SYN) == 0 && ioctl(m_fd, UI_SET_EVBIT, EV_KEY) == 0
              && ioctl(m_fd, UI_SET_KEYBIT, BTN_TOUCH) == 0 && ioctl(m_fd, UI_SET_EVBIT, EV_ABS) == 0
              && ioctl(m_fd, UI_SET_PROPBIT, INPUT_PROP_DIRECT) == 0;
    ok = ok && setAxis(m_fd, ABS_X, 0, w) && setAxis(m_fd, ABS_Y, 0, h)
         && setAxis(m_fd, ABS_MT_SLOT, 0, MaxContacts - 1) && setAxis(m_fd, ABS_MT_TRACKING_ID, 0, 65535)
         && setAxis(m_fd, ABS_MT_POSITION_X, 0, w) && setAxis(m_fd, ABS_MT_POSITION_Y, 0, h)
         && setAxis(m_fd, ABS_MT_TOUCH_MAJOR, 0, 255) && setAxis(m_fd, ABS_MT_PRESSURE, 0, MaxPressure)
         && setAxis(m_fd, ABS_MT_ORIENTATION, -90, 90);
    if (!ok)
        return false;
    uinput_setup setup;
    std::memset(&setup, 0, sizeof setup);
    setup.id.bustype = BUS_VIRTUAL;
    std::strncpy(setup.name, "Castwell receiver touch", UINPUT_MAX_NAME_SIZE - 1);
    return ioctl(m_fd, UI_DEV_SETUP, &setup) == 0 && ioctl(m_fd, UI_DEV_CREATE) == 0;
}

void UinputTouchInjector::emitEvent(int type, int code, int value)
{
    input_event event;
    std::memset(&event, 0, sizeof event);
    event.type = quint16(type);
    event.code = quint16(code);
    event.value = value;
    if (write(m_fd, &event, sizeof event) < 0)
        return; // a full queue loses the event, as a busy touch screen would
}

void UinputTouchInjector::finishFrame()
{
    emitEvent(EV_KEY, BTN_TOUCH, m_contacts.anyDown() ? 1 : 0);
    emitEvent(EV_SYN, SYN_REPORT, 0);
}

void UinputTouchInjector::inject(const QVector<TouchContact> &frame)
{
    if (m_fd < 0)
        return;
    bool changed = false;
    for (const TouchContact &contact : frame) {
        if (!m_contacts.accepts(contact))
            continue;
        emitEvent(EV_ABS, ABS_MT_SLOT, contact.id);
        if (contact.phase == TouchContact::Up) {
            emitEvent(EV_ABS, ABS_MT_TRACKING_ID, -1);
            m_contacts.setDown(contact.id, false);
        } else {
            if (contact.phase == TouchContact::Down) {
                emitEvent(EV_ABS, ABS_MT_TRACKING_ID, m_nextTrackingId++ & 0xffff);
                emitEvent(EV_ABS, ABS_MT_TOUCH_MAJOR, qMax(contact.area.width(), contact.area.height()));
                emitEvent(EV_ABS, ABS_MT_PRESSURE, Pressure);
                emitEvent(EV_ABS, ABS_MT_ORIENTATION, Orientation);
                m_contacts.setDown(contact.id, true);
            }
            emitEvent(EV_ABS, ABS_MT_POSITION_X, contact.position.x());
            emitEvent(EV_ABS, ABS_MT_POSITION_Y, contact.position.y());
            if (contact.id == 0) {
                emitEvent(EV_ABS, ABS_X, contact.position.x());
                emitEvent(EV_ABS, ABS_Y, contact.position.y());
            }
        }
        changed = true;
    }
    if (changed)
        finishFrame();
}

void UinputTouchInjector::releaseAll()
{
    inject(m_contacts.lifts());
}
