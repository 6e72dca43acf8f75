#pragma once

#include <QProcess>
#include <QStringList>

// screen-animator painting the root window while the object lives; ready
// once the animator has said so.
class ScreenAnimator
{
public:
    explicit ScreenAnimator(const QStringList &args);
    ~ScreenAnimator();
    ScreenAnimator(const ScreenAnimator &) = delete;
    ScreenAnimator &operator=(const ScreenAnimator &) = delete;

    bool ready() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};
