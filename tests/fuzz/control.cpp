// The receiver's 8-byte control messages, split and joined across reads as
// the control channel reads them, through the input mapping into recording
// injectors. Input: one byte picking the read sizes, seven describing the
// primary monitor (width, height, left, top as 16 bits, then extended or
// not), then the peer's bytes.
#include "ControlMessage.h"
#include "InputInjection.h"
#include "InputInjector.h"
#include "InputScaling.h"
#include "TouchInjector.h"

#include "FedDevice.h"
#include "FuzzInput.h"

#include <QRect>

namespace {

// Folds the stream of calls into a count and a hash and checks each call as
// it comes: keeping them all would make the harness slow without finding
// more.
class Digest
{
public:
    void add(quint64 value)
    {
        m_hash = (m_hash ^ value) * 0x100000001b3ull;
        ++m_count;
    }
    bool operator==(const Digest &o) const { return m_hash == o.m_hash && m_count == o.m_count; }

private:
    quint64 m_hash = 0xcbf29ce484222325ull;
    quint64 m_count = 0;
};

quint64 pack(int kind, const QPoint &position, quint32 code, bool down)
{
    return quint64(kind) << 62 ^ quint64(quint16(position.x())) << 46 ^ quint64(quint16(position.y())) << 30
        ^ quint64(code) << 1 ^ quint64(down);
}

class CheckingInputInjector : public InputInjector
{
public:
    explicit CheckingInputInjector(const QRect &target)
        : m_target(target)
    {
    }

    bool isValid() const override { return true; }
    void movePointer(const QPoint &root) override
    {
        FUZZ_CHECK(m_target.isValid() && m_target.contains(root));
        digest.add(pack(0, root, 0, false));
    }
    void setButton(int button, bool down) override
    {
        FUZZ_CHECK(button >= 1 && button <= 5);
        if (down && button >= 4)
            ++wheelClicks;
        digest.add(pack(1, QPoint(), quint32(button), down));
    }
    bool setKey(quint32 keysym, bool down) override
    {
        digest.add(pack(2, QPoint(), keysym, down));
        return true;
    }
    bool typeKeysym(quint32 keysym) override
    {
        FUZZ_CHECK(keysym != 0);
        digest.add(pack(3, QPoint(), keysym, false));
        return true;
    }
    void releaseAll() override {}

    Digest digest;
    int wheelClicks = 0;

private:
    QRect m_target;
};

// The backends drop a contact that moves without being down; the others
// must stay on the monitor.
class CheckingTouchInjector : public TouchInjector
{
public:
    explicit CheckingTouchInjector(const QRect &target)
        : m_target(target)
    {
    }

    void inject(const QVector<TouchContact> &frame) override
    {
        FUZZ_CHECK(m_target.isValid() && !frame.isEmpty() && frame.size() <= TouchInjector::MaxContacts);
        for (int i = 0; i < frame.size(); ++i) {
            const TouchContact &contact = frame[i];
            FUZZ_CHECK(contact.id == i);
            if (contact.phase == TouchContact::Down)
                m_down[i] = true;
            if (contact.phase == TouchContact::Up)
                m_down[i] = false;
            FUZZ_CHECK(!m_down[i] || m_target.contains(contact.position));
            digest.add(pack(contact.phase, contact.position, quint32(i), false));
            digest.add(pack(0, contact.area.topLeft(), quint32(contact.area.width() << 16 ^ contact.area.height()), true));
        }
    }
    void releaseAll() override {}

    Digest digest;

private:
    QRect m_target;
    bool m_down[TouchInjector::MaxContacts] = {};
};

struct Run
{
    explicit Run(const QRect &target)
        : input(target)
        , touch(target)
    {
    }

    CheckingInputInjector input;
    CheckingTouchInjector touch;
    int messages = 0;
    int pauses = 0;
    QByteArray rest;
};

void inject(Run &run, const QVector<QByteArray> &reads, const ScreenGeometry &screen)
{
    InputInjection injection(run.input, run.touch, [&run](bool paused) { run.pauses += paused ? 1 : -1; });
    FedDevice device;
    for (const QByteArray &read : reads) {
        device.feed(read);
        while (const std::optional<ControlMessage> message = ControlMessage::read(device)) {
            run.input.wheelClicks = 0;
            injection.handle(*message, screen);
            // Whatever amount a message names, it turns the wheel a few clicks.
            FUZZ_CHECK(run.input.wheelClicks <= MouseInjection::MaxWheelClicks);
            ++run.messages;
        }
    }
    run.rest = device.rest();
    injection.releaseAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const quint8 split = input.byte();
    ScreenGeometry screen;
    screen.primarySize = QSize(input.u16() % 8192, input.u16() % 8192);
    screen.primaryOrigin = QPoint(qint16(input.u16()), 0);
    screen.extended = input.byte() & 1;
    const QByteArray bytes = input.rest();

    // Everything must land on the target monitor; the injectors check it.
    QRect target(screen.primaryOrigin, screen.primarySize);
    if (screen.extended)
        target.translate(screen.primarySize.width(), 0);

    Run once(target);
    inject(once, {bytes}, screen);
    Run split_(target);
    inject(split_, splitIntoReads(bytes, split), screen);

    // Every whole message is taken once, the partial one is left, and how
    // the bytes arrive changes nothing.
    FUZZ_CHECK(split_.messages == bytes.size() / ControlMessage::Size);
    FUZZ_CHECK(split_.rest == bytes.right(bytes.size() % ControlMessage::Size));
    FUZZ_CHECK(split_.input.digest == once.input.digest);
    FUZZ_CHECK(split_.touch.digest == once.touch.digest);
    FUZZ_CHECK(split_.pauses == once.pauses);
    return 0;
}
