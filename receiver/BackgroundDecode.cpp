#include "BackgroundDecode.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {
std::atomic<int> runningDecodes{0};
} // namespace

// What the decoding thread and its owner share; the last of the two to let
// go of it frees it.
struct BackgroundDecode::Slot {
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<PreviewDecoder::Result> result;
};

BackgroundDecode::~BackgroundDecode() = default;

int BackgroundDecode::running()
{
    return runningDecodes.load();
}

bool BackgroundDecode::start(const QByteArray &jpeg, const QSize &scaledSize)
{
    if (slot)
        return false;
    // Taken before the thread exists, so that two owners cannot both pass.
    if (runningDecodes.fetch_add(1) >= MaxRunning) {
        runningDecodes.fetch_sub(1);
        return false;
    }
    slot = std::make_shared<Slot>();
    // The thread owns copies of everything it reads, and is never joined:
    // an owner that stops goes on without it.
    try {
        std::thread([shared = slot, jpeg, scaledSize] {
            PreviewDecoder::Result result = PreviewDecoder::decode(jpeg, scaledSize);
            // The decoder's memory is freed by now; what is left is the
            // image at the label's size.
            runningDecodes.fetch_sub(1);
            {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                shared->result = std::move(result);
            }
            shared->finished.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        slot.reset();
        runningDecodes.fetch_sub(1);
        return false;
    }
    return true;
}

std::optional<PreviewDecoder::Result> BackgroundDecode::take(int waitMs)
{
    if (!slot)
        return std::nullopt;
    std::optional<PreviewDecoder::Result> result;
    {
        std::unique_lock<std::mutex> lock(slot->mutex);
        slot->finished.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return slot->result.has_value(); });
        result.swap(slot->result);
    }
    if (result)
        slot.reset();
    return result;
}
