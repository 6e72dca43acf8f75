/*
 * Draws a window split into four quadrants of fixed colours, with an optional colour band across
 * the middle that is repainted every 16 ms. It also gives tests the matching predictions: colourAt
 * and quadrantCentre halve the screen the same way paintEvent does, so a sampled pixel can be
 * checked against the expected quadrant colour. fullScreenOn places a new window on the monitor
 * with a given geometry and retries when the window lands elsewhere. waitRepainting and the local
 * waitFor pump the event loop while they poll a condition.
 */
#include "ColourWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>

// Indexed as quadrant = (right half ? 1 : 0) + (bottom half ? 2 : 0), the same index colourAt
// computes.
const QColor ColourWindow::Colours[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255),
                                         QColor(250, 200, 40)};

ColourWindow::ColourWindow()
{
    m_ticks.setInterval(16);
    connect(&m_ticks, &QTimer::timeout, this, [this] {
        ++m_tick;
        // Only the 40-pixel band is repainted; for a height of 1080 that is rows 520 to 559, the
        // same rectangle paintEvent fills with the band.
        update(QRect(0, height() / 2 - 20, width(), 40));
    });
}

void ColourWindow::setAnimated(bool animated)
{
    if (animated) {
        m_ticks.start();
    } else {
        m_ticks.stop();
        // A full repaint covers the last band with the quadrant colours, because paintEvent draws
        // the band only while the timer runs.
        update();
    }
}

// Polls done() about every 50 ms with events processed in between; done() is checked before the
// timeout, so a condition already met returns true at once.
bool ColourWindow::waitRepainting(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer nudge;
    nudge.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        // Forces a repaint of the whole window roughly once a second while waiting, so the screen
        // keeps changing.
        if (nudge.elapsed() > 1000) {
            update();
            nudge.restart();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return true;
}

namespace {

// Waits up to timeoutMs for done(), running events.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    // Same polling as waitRepainting but tighter (about every 10 ms) and with no repaints.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

} // namespace

std::unique_ptr<ColourWindow> ColourWindow::fullScreenOn(const QRect &monitor)
{
    // The compositor may first put a new full-screen window on the primary.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        // Waits up to 5 s for a screen whose geometry equals the rectangle exactly; if none
        // appears, this attempt and the whole call end with null.
        QScreen *screen = nullptr;
        waitFor(
            [&] {
                for (QScreen *s : QGuiApplication::screens()) {
                    if (s->geometry() == monitor)
                        screen = s;
                }
                return screen != nullptr;
            },
            5000);
        if (!screen)
            return nullptr;
        auto window = std::make_unique<ColourWindow>();
        window->setScreen(screen);
        window->setGeometry(monitor);
        window->showFullScreen();
        // If the window is not on that monitor and exposed within 1 s, it is destroyed when the
        // loop goes on, and a new one is tried, up to five times.
        if (waitFor([&] { return window->screen()->geometry() == monitor && window->isExposed(); }, 1000))
            return window;
    }
    return nullptr;
}

QColor ColourWindow::colourAt(const QPoint &p, const QSize &screen)
{
    // For 1920 x 1080 and p = (1440, 810): 1440 >= 960 gives 1, and 810 >= 540 adds 2, so quadrant
    // 3.
    const int quadrant = (p.x() >= screen.width() / 2 ? 1 : 0) + (p.y() >= screen.height() / 2 ? 2 : 0);
    return Colours[quadrant];
}

QPoint ColourWindow::quadrantCentre(int quadrant, const QSize &screen)
{
    // For quadrant 3 on 1920 x 1080: (480 + 960, 270 + 540) = (1440, 810).
    return QPoint(screen.width() / 4 + (quadrant % 2) * screen.width() / 2,
                  screen.height() / 4 + (quadrant / 2) * screen.height() / 2);
}

void ColourWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(0, 0, w / 2, h / 2, Colours[0]);
    // The right and bottom parts take w - w / 2 so odd sizes leave no gap: a 1921-wide window
    // splits into 960 and 961.
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, Colours[1]);
    painter.fillRect(0, h / 2, w / 2, h - h / 2, Colours[2]);
    painter.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Colours[3]);
    if (m_ticks.isActive())
        painter.fillRect(0, h / 2 - 20, w, 40, QColor::fromHsv(m_tick * 7 % 360, 255, 255));
}
