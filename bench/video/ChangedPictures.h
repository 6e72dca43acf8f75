#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class PipeWireGrabber;

// The frames a compositor produced: the pictures of its stream whose content
// changed (a picture the same as the one before is no new frame), counted on
// a thread of its own that takes each picture as it comes. The grabber is
// the counter's from construction to destruction; nothing else may use it
// meanwhile.
class ChangedPictures
{
public:
    explicit ChangedPictures(PipeWireGrabber &grabber);
    ~ChangedPictures();
    ChangedPictures(const ChangedPictures &) = delete;
    ChangedPictures &operator=(const ChangedPictures &) = delete;

    uint64_t changed() const { return m_changed.load(); }
    // Every picture the stream delivered, changed or not, taken or not.
    uint64_t delivered() const;

private:
    void run();

    PipeWireGrabber &m_grabber;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_changed{0};
    std::vector<unsigned char> m_previous;
    std::thread m_thread;
};
