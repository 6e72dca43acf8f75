#pragma once

#include "PreviewDecoder.h"

#include <QByteArray>
#include <QSize>

#include <memory>
#include <optional>

// One preview picture at a time decoded on a thread of its own, which its
// owner can leave behind: a decode cannot be interrupted, and a stop must not
// wait for one. A decode left behind finishes by itself and touches nothing
// but what it shares with this object; its result is dropped.
class BackgroundDecode
{
public:
    // Decodes running in the process, left behind or not. Each may hold
    // the coefficients of a 4096 x 4096 picture (about 100 MB), so a preview
    // closed and opened again and again cannot pile them up.
    static constexpr int MaxRunning = 2;

    BackgroundDecode() = default;
    // Leaves a decode still under way behind.
    ~BackgroundDecode();
    BackgroundDecode(const BackgroundDecode &) = delete;
    BackgroundDecode &operator=(const BackgroundDecode &) = delete;

    // Starts decoding the picture; false, and the picture is dropped, while
    // this object's last decode has not been taken or MaxRunning decodes run.
    bool start(const QByteArray &jpeg, const QSize &scaledSize);
    // A decode started and not yet taken.
    bool isBusy() const { return slot != nullptr; }
    // The result of the decode once it has finished, waiting up to waitMs
    // for it; nothing while it runs, or when none was started.
    std::optional<PreviewDecoder::Result> take(int waitMs = 0);

    static int running();

private:
    struct Slot;
    std::shared_ptr<Slot> slot;
};
