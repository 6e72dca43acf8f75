// The Wayland grabber over a source that lends its buffers, as the portal's
// stream does: a picture of a new size (a window resized) reaches the
// grabber of that size even when the screen stays still after it.
#include "desktop_streamcapture.h"

#include <QtTest>

#include <deque>
#include <memory>
#include <vector>

namespace {

// One grab of the script: a picture of this size and fill, or a time-out.
struct Step {
    CaptureStatus status;
    QSize size;
    unsigned char fill;
};

// Lends each picture as the stream does: it is in picture() only until
// release() or the next grab; keep() copies it into pixels() first.
class LendingSource : public ScreenSource
{
public:
    // The stream's size is known before its first picture.
    explicit LendingSource(std::deque<Step> script)
        : m_script(std::move(script))
        , m_size(m_script.front().size)
    {
    }

    CaptureStatus grab() override
    {
        release();
        const Step step = m_script.empty() ? Step{CaptureStatus::Timeout, QSize(), 0} : m_script.front();
        if (!m_script.empty())
            m_script.pop_front();
        if (step.status == CaptureStatus::Ok) {
            m_buffer.assign(size_t(step.size.width()) * size_t(step.size.height()) * 4, step.fill);
            m_lentSize = step.size;
            m_size = step.size;
            m_kept.clear();
        }
        return step.status;
    }
    const unsigned char *pixels() const override { return m_kept.empty() ? nullptr : m_kept.data(); }
    QSize pixelsSize() const override { return m_size; }
    QSize size() const override { return m_size; }
    void setDrawCursor(bool) override {}
    PictureView picture() const override
    {
        return m_lentSize.isEmpty() ? PictureView::tight(pixels(), m_size)
                                    : PictureView::tight(m_buffer.data(), m_lentSize);
    }
    void release() override
    {
        m_lentSize = QSize();
        // The stream draws the next picture into it.
        std::fill(m_buffer.begin(), m_buffer.end(), 0);
    }
    void keep() override
    {
        if (m_lentSize.isEmpty())
            return;
        m_kept = m_buffer;
        release();
    }

private:
    std::deque<Step> m_script;
    std::vector<unsigned char> m_buffer;
    std::vector<unsigned char> m_kept;
    QSize m_lentSize;
    QSize m_size;
};

// The picture's first byte, or -1 for none.
int firstByte(const PictureView &picture)
{
    return picture.isNull() ? -1 : picture.data[0];
}

} // namespace

class TestStreamCapture : public QObject
{
    Q_OBJECT

private slots:
    void newSizeReachesItsGrabber();
};

void TestStreamCapture::newSizeReachesItsGrabber()
{
    const QSize first(4, 2);
    const QSize second(6, 3);
    auto source = std::make_shared<LendingSource>(std::deque<Step>{
        {CaptureStatus::Ok, first, 0x11},
        {CaptureStatus::Ok, second, 0x22},
        // Still from here on.
        {CaptureStatus::Timeout, QSize(), 0},
        {CaptureStatus::Timeout, QSize(), 0},
    });
    auto grabber = std::make_unique<desktop_streamcapture>(source);
    QCOMPARE(firstByte(grabber->pictureForEncoder(first)), 0x11);
    grabber->releaseFrame();
    // Of another size: none for this grabber, which the loop replaces.
    QCOMPARE(firstByte(grabber->pictureForEncoder(first)), -1);
    QCOMPARE(grabber->captureStatus(), CaptureStatus::Ok);
    QCOMPARE(source->size(), second);
    grabber = std::make_unique<desktop_streamcapture>(source);
    // The screen is still, yet the new grabber's first picture is that one.
    const PictureView kept = grabber->pictureForEncoder(second);
    QCOMPARE(kept.size, second);
    QCOMPARE(firstByte(kept), 0x22);
    grabber->releaseFrame();
    // After it, a still screen gives none: the encoder repeats its last.
    QCOMPARE(firstByte(grabber->pictureForEncoder(second)), -1);
    QCOMPARE(grabber->captureStatus(), CaptureStatus::Timeout);
}

QTEST_GUILESS_MAIN(TestStreamCapture)
#include "tst_streamcapture.moc"
