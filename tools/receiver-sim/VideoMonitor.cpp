/*
 * Gathers statistics for --show. Handlers report packet sizes and decoded pictures, and a
 * one-second timer turns the counts into a summary line and then resets them. A window is created
 * only when the application object is a QApplication.
 */
#include "VideoMonitor.h"

#include "VideoWindow.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>

VideoMonitor::VideoMonitor(QObject *parent)
    : QObject(parent)
{
    // A plain QCoreApplication has no widgets, so in that case the summary goes to standard
    // output.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        m_window = std::make_unique<VideoWindow>();
        m_window->show();
    }
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &VideoMonitor::summarise);
    timer->start(1000);
    m_period.start();
}

VideoMonitor::~VideoMonitor() = default;

void VideoMonitor::packetArrived(int bytes)
{
    m_bytes += bytes;
}

void VideoMonitor::pictureDecoded(const AVFrame &picture, double latencyMs)
{
    ++m_frames;
    m_latencies.push_back(latencyMs);
    if (m_window)
        m_window->offer(picture);
}

void VideoMonitor::summarise()
{
    // Using at least one millisecond avoids division by zero.
    const double seconds = qMax<qint64>(1, m_period.restart()) / 1000.0;
    double median = 0;
    if (!m_latencies.empty()) {
        // For an even count, the upper middle value is taken; with four latencies that is the
        // third smallest.
        auto middle = m_latencies.begin() + long(m_latencies.size() / 2);
        std::nth_element(m_latencies.begin(), middle, m_latencies.end());
        median = *middle;
    }
    // For example, 250000 bytes in one second gives 250000 × 8 / 1000 = 2000 kbit/s.
    const QString line = QStringLiteral("video frames %1 fps %2 kbit/s %3 latency median %4 ms")
                             .arg(m_frames)
                             .arg(m_frames / seconds, 0, 'f', 1)
                             .arg(qRound64(m_bytes * 8 / 1000.0 / seconds))
                             .arg(median, 0, 'f', 1);
    if (m_window) {
        m_window->setWindowTitle(line);
    } else {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }
    m_frames = 0;
    m_bytes = 0;
    m_latencies.clear();
}
