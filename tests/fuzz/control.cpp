// The receiver's 8-byte control messages, split and joined across reads as
// the control channel reads them, through the input mapping into recording
// injectors. Input: one byte picking the read sizes, seven describing the
// primary monitor (width, height, left, top as 16 bits, then extended or
// not), then the peer's bytes.
#include "ControlMessage.h"
#include "InputInjection.h"
#include "InputScaling.h"
#include "RecordingInputInjector.h"
#include "RecordingTouchInjector.h"

#include "FedDevice.h"
#include "FuzzInput.h"

#include <QRect>

namespace {

struct Run
{
    RecordingInputInjector input;
    RecordingTouchInjector touch;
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
            injection.handle(*message, screen);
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

    Run once;
    inject(once, {bytes}, screen);
    Run split_;
    inject(split_, splitIntoReads(bytes, split), screen);

    // Every whole message is taken once, the partial one is left, and how
    // the bytes arrive changes nothing.
    FUZZ_CHECK(split_.messages == bytes.size() / ControlMessage::Size);
    FUZZ_CHECK(split_.rest == bytes.right(bytes.size() % ControlMessage::Size));
    FUZZ_CHECK(split_.input.calls() == once.input.calls());
    FUZZ_CHECK(split_.touch.frames() == once.touch.frames());
    FUZZ_CHECK(split_.pauses == once.pauses);

    // Everything lands on the target monitor.
    QRect target(screen.primaryOrigin, screen.primarySize);
    if (screen.extended)
        target.translate(screen.primarySize.width(), 0);
    for (const RecordingInputInjector::Call &call : once.input.calls()) {
        if (call.kind == RecordingInputInjector::Call::Move)
            FUZZ_CHECK(screen.isValid() && target.contains(call.position));
        if (call.kind == RecordingInputInjector::Call::Button)
            FUZZ_CHECK(call.code >= 1 && call.code <= 5);
        if (call.kind == RecordingInputInjector::Call::Type)
            FUZZ_CHECK(call.code != 0);
    }
    // The backends drop a contact that moves without being down; the others
    // must stay on the monitor.
    bool down[TouchInjector::MaxContacts] = {};
    for (const QVector<TouchContact> &frame : once.touch.frames()) {
        FUZZ_CHECK(screen.isValid() && !frame.isEmpty() && frame.size() <= TouchInjector::MaxContacts);
        for (int i = 0; i < frame.size(); ++i) {
            const TouchContact &contact = frame[i];
            FUZZ_CHECK(contact.id == i);
            if (contact.phase == TouchContact::Down)
                down[i] = true;
            if (contact.phase == TouchContact::Up)
                down[i] = false;
            FUZZ_CHECK(!down[i] || target.contains(contact.position));
        }
    }
    return 0;
}
