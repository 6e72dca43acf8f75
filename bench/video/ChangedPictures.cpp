#include "ChangedPictures.h"

#include "PipeWireGrabber.h"

#include <cstring>

namespace {

// Rows compared of each picture: content that moves changes far more of
// the screen than this misses.
constexpr int RowStep = 8;

} // namespace

ChangedPictures::ChangedPictures(PipeWireGrabber &grabber)
    : m_grabber(grabber)
    , m_thread([this] { run(); })
{
}

ChangedPictures::~ChangedPictures()
{
    m_stop = true;
    m_thread.join();
}

uint64_t ChangedPictures::delivered() const
{
    return m_grabber.picturesReceived();
}

void ChangedPictures::run()
{
    // The pointer beside the picture: only the picture's own changes count.
    m_grabber.setDrawCursor(false);
    std::vector<unsigned char> sample;
    while (!m_stop) {
        const PipeWireGrabber::Status status = m_grabber.grab();
        if (status == PipeWireGrabber::Status::Ended || status == PipeWireGrabber::Status::Error)
            return;
        if (status != PipeWireGrabber::Status::Ok || !m_grabber.pixels())
            continue;
        const size_t rowBytes = size_t(m_grabber.pixelsSize().width()) * 4;
        sample.clear();
        for (int y = 0; y < m_grabber.pixelsSize().height(); y += RowStep) {
            const unsigned char *row = m_grabber.pixels() + size_t(y) * rowBytes;
            sample.insert(sample.end(), row, row + rowBytes);
        }
        if (sample != m_previous)
            ++m_changed;
        sample.swap(m_previous);
    }
}
