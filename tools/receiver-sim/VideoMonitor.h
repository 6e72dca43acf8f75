#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <memory>
#include <vector>

struct AVFrame;
class VideoWindow;

// What --show gives: the decoded picture in a window when the simulator runs
// as a GUI application, and a line a second about the stream (on standard
// output without a window, in the window title with one).
class VideoMonitor : public QObject
{
    Q_OBJECT
public:
    explicit VideoMonitor(QObject *parent = nullptr);
    ~VideoMonitor() override;

    void packetArrived(int bytes);
    void pictureDecoded(const AVFrame &picture, double latencyMs);

private:
    void summarise();

    std::unique_ptr<VideoWindow> m_window;
    QElapsedTimer m_period;
    int m_frames = 0;
    qint64 m_bytes = 0;
    std::vector<double> m_latencies;
};
