/*
 * Shows decoded pictures. offer converts a frame into a BGRA image sized to fit the window, at
 * most about thirty times a second, and paintEvent draws that image centred on black. wanted
 * decides, before the application exists, whether a window makes sense at all.
 */
#include "VideoWindow.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <QPainter>

#include <cstring>

namespace {
// 33 ms between conversions limits them to about 30 per second; pictures offered in between are
// skipped.
constexpr int ConversionSpacingMs = 33;
}

void VideoWindow::SwsDeleter::operator()(SwsContext *context) const
{
    sws_freeContext(context);
}

VideoWindow::VideoWindow(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(960, 540);
}

VideoWindow::~VideoWindow() = default;

bool VideoWindow::wanted(int argc, char **argv)
{
    bool show = false;
    for (int i = 1; i < argc; ++i)
        show = show || std::strcmp(argv[i], "--show") == 0;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool headless = platform.startsWith("offscreen") || platform.startsWith("minimal");
    // A window is wanted only with --show, a platform other than offscreen or minimal, and DISPLAY
    // or WAYLAND_DISPLAY set.
    return show && !headless && (qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"));
}

void VideoWindow::offer(const AVFrame &picture)
{
    if (m_lastConversion.isValid() && m_lastConversion.elapsed() < ConversionSpacingMs)
        return;
    m_lastConversion.start();
    // A 1920×1080 picture in an 800×800 window is scaled to 800×450. A zero-sized window or
    // picture gives nothing to draw.
    const QSize fit = QSize(picture.width, picture.height).scaled(size(), Qt::KeepAspectRatio);
    if (fit.isEmpty())
        return;
    // The cached context is reused while sizes and formats stay the same. release hands the
    // context over, and reset takes the returned one back.
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), picture.width, picture.height,
                                        AVPixelFormat(picture.format), fit.width(), fit.height(), AV_PIX_FMT_BGRA,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!m_scaler)
        return;
    // On little-endian hosts, RGB32 lays out its pixels as B, G, R, A bytes, matching
    // AV_PIX_FMT_BGRA.
    if (m_image.size() != fit)
        m_image = QImage(fit, QImage::Format_RGB32);
    uint8_t *const planes[4] = {m_image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(m_image.bytesPerLine()), 0, 0, 0};
    sws_scale(m_scaler.get(), picture.data, picture.linesize, 0, picture.height, planes, strides);
    update();
}

void VideoWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // With the opaque paint attribute set, Qt clears nothing before painting, so the black fill
    // covers the margins.
    painter.fillRect(rect(), Qt::black);
    if (m_image.isNull())
        return;
    // The image is scaled again in case the window was resized since the last conversion.
    const QRect target(QPoint(0, 0), m_image.size().scaled(size(), Qt::KeepAspectRatio));
    painter.drawImage(target.translated((width() - target.width()) / 2, (height() - target.height()) / 2), m_image);
}
