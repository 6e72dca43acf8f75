#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <memory>

struct AVFrame;
struct SwsContext;

// Shows the latest decoded picture, scaled to fit and kept in proportion.
// Converts at most about 30 pictures a second, whatever the stream's rate.
class VideoWindow : public QWidget
{
    Q_OBJECT
public:
    explicit VideoWindow(QWidget *parent = nullptr);
    ~VideoWindow() override;

    // Whether the arguments ask for --show and there is a display to show on,
    // so the simulator must run as a GUI application.
    static bool wanted(int argc, char **argv);

    void offer(const AVFrame &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct SwsDeleter {
        void operator()(SwsContext *context) const;
    };

    std::unique_ptr<SwsContext, SwsDeleter> m_scaler;
    QImage m_image;
    QElapsedTimer m_lastConversion;
};
